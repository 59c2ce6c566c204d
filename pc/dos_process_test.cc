// The program DOS starts: PSP, command tail, environment block, and the process calls.
#include <gtest/gtest.h>

#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"

namespace pc {
namespace {

using testing::Ax;
using testing::Dos;
using testing::MakeTestMachine;
using testing::ManualHost;

std::unique_ptr<Machine> Start(ManualHost& host, std::vector<std::string> words,
                               std::vector<std::string> environment = {},
                               std::string path = "C:\\STUDY\\MENU.EXE") {
  MachineConfig config;
  config.words = std::move(words);
  config.environment = std::move(environment);
  config.program_path = std::move(path);
  return MakeTestMachine(host, std::move(config));
}

// Reads the command tail back from the PSP: a count byte at 80h, then the text from 81h up to a
// carriage return. At the longest, 126 characters, the return sits at FFh, the last byte of the
// PSP. The count must agree with the text found.
std::string Tail(const Machine& m) {
  const uint32_t psp = Machine::Linear(m.PspSegment(), 0);
  std::string out;
  for (uint32_t p = psp + 0x81; m.Read8(p) != '\r' && p < psp + 0x100; ++p)
    out.push_back(static_cast<char>(m.Read8(p)));
  EXPECT_EQ(m.Read8(psp + 0x80), out.size());
  return out;
}

// Follows the PSP's word at 2Ch to the environment segment, then takes the block's size in
// paragraphs from offset 3 of the memory control block, one paragraph below. The result is rounded
// up to 16 bytes, so callers compare only the leading part.
std::string EnvironmentBytes(const Machine& m) {
  const uint16_t env = m.Read16(Machine::Linear(m.PspSegment(), 0x2C));
  const uint16_t paragraphs = m.Read16(Machine::Linear(static_cast<uint16_t>(env - 1), 3));
  const auto bytes = m.Bytes(Machine::Linear(env, 0), paragraphs * 16u);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Psp, CommandTailIsTheWordsAfterOneSpaceAtMost126) {
  std::string long_tail;
  for (int i = 0; i < 100; ++i) long_tail += " abc";
  struct Case {
    std::vector<std::string> words;
    std::string tail;
  };
  // The last case joins to 400 characters; its cut at 126 keeps 31 whole " abc" groups and then "
  // a", so a word may be split. The tab inside a word must come through unchanged.
  const Case cases[] = {
      {{}, ""},
      {{"M"}, " M"},
      {{"M", "two\tthree", "x"}, " M two\tthree x"},
      {std::vector<std::string>(100, "abc"), long_tail.substr(0, 126)},
  };
  for (const Case& c : cases) {
    ManualHost host;
    auto m = Start(host, c.words);
    EXPECT_EQ(Tail(*m), c.tail);
  }
}

TEST(Psp, StartsWithInt20AndKnowsTheTopOfMemory) {
  ManualHost host;
  auto m = Start(host, {});
  const uint32_t psp = Machine::Linear(m->PspSegment(), 0);
  EXPECT_EQ(m->Read16(psp), 0x20CD);
  EXPECT_EQ(m->Read16(psp + 2), 640 * 64);
  EXPECT_EQ(Dos(*m, 0x6200).bx, m->PspSegment());
  // The memory control block lies 16 bytes before the PSP and holds the owner's name at its offset
  // 8.
  const std::string name(reinterpret_cast<const char*>(m->Bytes(psp - 16 + 8, 8).data()), 4);
  EXPECT_EQ(name, "MENU");  // the block's owner name, as DOS 5 keeps it
}

TEST(Environment, StringsThenTheCountAndTheProgramsPath) {
  ManualHost host;
  auto m = Start(host, {}, {"PATH=C:\\DOS", "PROMPT=$P$G", "", "COMSPEC=C:\\COMMAND.COM"});
  // The explicit length is needed because the string contains NULs, which would otherwise end it
  // at the first one. The empty entry passed in must leave no trace, since an empty string marks
  // the end of the list.
  const std::string expected = std::string(
      "PATH=C:\\DOS\0PROMPT=$P$G\0COMSPEC=C:\\COMMAND.COM\0\0\x01\0C:\\STUDY\\MENU.EXE\0", 67);
  EXPECT_EQ(EnvironmentBytes(*m).substr(0, expected.size()), expected);
}

TEST(Environment, AnEmptyEnvironmentStartsWithItsEnd) {
  ManualHost host;
  auto m = Start(host, {}, {}, "C:\\X");
  EXPECT_EQ(EnvironmentBytes(*m).substr(0, 8), std::string("\0\x01\0C:\\X\0", 8));
}

TEST(Environment, IsCutToWholeStringsWithin32KiB) {
  std::vector<std::string> env;
  // Each entry is 1000 characters: five for "V100=" and 995 of filler.
  for (int i = 0; i < 40; ++i)
    env.push_back("V" + std::to_string(100 + i) + "=" + std::string(995, 'x'));
  ManualHost host;
  auto m = Start(host, {}, env);
  const std::string block = EnvironmentBytes(*m);
  // The trailer takes 21 bytes with the default path, so 32 strings need 32 * 1001 + 21 = 32053
  // bytes, while 33 would need 33054, above the limit of 32768.
  EXPECT_LE(block.size(), 32u * 1024);
  // 32 strings of 1000 bytes and their NULs fit with the trailer; the 33rd does not.
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(block.substr(static_cast<size_t>(i) * 1001, 1001),
              env[static_cast<size_t>(i)] + '\0');
  }
  EXPECT_EQ(block.substr(32 * 1001, 4), std::string("\0\x01\0C", 4));
}

TEST(Process, VersionVectorsAndEnd) {
  ManualHost host;
  auto m = Start(host, {});
  EXPECT_EQ(Dos(*m, 0x3000).al(), 5);
  EXPECT_EQ(Dos(*m, 0x3000).ah(), 0);
  // AH = 25h sets the vector named in AL, here 60h, from DS:DX; function 35h must return the same
  // pair in ES:BX.
  Regs set = Ax(0x2560);
  set.ds = 0x1234;
  set.dx = 0x5678;
  Dos(*m, set);
  const Regs got = Dos(*m, 0x3560);
  EXPECT_EQ(got.es, 0x1234);
  EXPECT_EQ(got.bx, 0x5678);
  try {
    // Ending the program arrives as a C++ exception that carries AL as the exit code, so a normal
    // return from this call is a failure.
    Dos(*m, 0x4C07);
    FAIL();
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 7);
  }
  EXPECT_THROW(testing::Call(*m, kIntTerminate, Regs{}), ProgramEnded);
}

TEST(Process, DateOfTheClock) {
  ManualHost host;
  auto m = Start(host, {});
  const Regs r = Dos(*m, 0x2A00);
  EXPECT_EQ(r.cx, 1994);
  EXPECT_EQ(r.dh(), 3);
  EXPECT_EQ(r.dl(), 5);
  // The day of the week counts from Sunday as 0.
  EXPECT_EQ(r.al(), 6);  // a Saturday
}

}  // namespace
}  // namespace pc
