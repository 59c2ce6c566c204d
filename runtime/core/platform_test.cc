// The runtime's platform services (runtime/core/platform.cc) on the emulated PC: each
// wrapper's registers, and the ones with work of their own (retrace wait, scratch copies).
#include <gtest/gtest.h>

#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"
#include "pc/testing/memory_drive.h"
#include "runtime/core/platform.h"

namespace rt::platform {
namespace {

using pc::testing::MakeTestMachine;
using pc::testing::ManualHost;
// The manual host's clock counts in microseconds.
constexpr int64_t kSecond = 1'000'000;

// The span only views the string. A temporary passed straight into a call lives until that call's
// full expression ends, which is long enough for the wrappers tested here.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Time moves only while WaitRetrace idles, so the number of returns before the clock reaches one
// second shows the frame rate.
TEST(Platform, WaitRetraceStepsSeventyTimesASecond) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  int steps = 0;
  while (host.now < kSecond) {
    WaitRetrace(*m);
    ++steps;
  }
  EXPECT_EQ(steps, 71);  // frames 0 to 69, then frame 70 at one second
}

TEST(Platform, VideoKeyboardAndMouseWrappers) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  EXPECT_EQ(GetVideoMode(*m).mode, 3);
  SetCursor(*m, 0, 7, 9);
  EXPECT_EQ(GetCursor(*m, 0).row, 7);
  EXPECT_EQ(GetCursor(*m, 0).column, 9);
  SetCursorShape(*m, 0x2000);
  EXPECT_EQ(GetCursorShape(*m, 0), 0x2000);
  SetBorder(*m, 3);
  EXPECT_EQ(m->border(), 3);
  EXPECT_FALSE(PeekKey(*m));
  m->PushKey(pc::kKeyEsc);
  // The same key is expected twice: peeking leaves it in the buffer, and reading takes it out.
  EXPECT_EQ(PeekKey(*m), pc::kKeyEsc);
  EXPECT_EQ(ReadKey(*m), pc::kKeyEsc);
  EXPECT_TRUE(MouseReset(*m));
  MouseMoveTo(*m, 100, 50);
  const MouseStatus s = MouseRead(*m);
  EXPECT_EQ(s.x, 100);
  EXPECT_EQ(s.y, 50);
  ToggleSpeaker(*m);
  EXPECT_EQ(m->speaker_clicks(), 1u);
}

TEST(Platform, ClockAndMemoryWrappers) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  // 655434 is 10 * 65536 + 74, so the low word is 74.
  EXPECT_EQ(TickCountLow(*m), 655434 & 0xFFFF);
  EXPECT_EQ(GetTime(*m).hours, 10);
  EXPECT_EQ(GetDate(*m).year, 1994);
  // DOS counts weekdays from 0 for Sunday, so 6 is Saturday.
  EXPECT_EQ(GetDate(*m).weekday, 6);
  EXPECT_EQ(BaseMemoryKb(*m), 640);
  // The program's own block is cut to 200h paragraphs (8 KB) first, so that DOS has memory to hand
  // out below.
  ASSERT_TRUE(Resize(*m, m->PspSegment(), 0x200));
  const Allocation a = Allocate(*m, 0x100);
  ASSERT_TRUE(a.ok);
  EXPECT_TRUE(Free(*m, a.segment));
  // One paragraph past a block's start is not a block, so DOS refuses it.
  EXPECT_FALSE(Free(*m, a.segment + 1));
  const Allocation too_big = Allocate(*m, 0xFFFF);
  EXPECT_FALSE(too_big.ok);
  // The refusal must still report the largest block: over 9000h paragraphs, or 576 KB of the 640.
  EXPECT_GT(too_big.largest, 0x9000);
}

TEST(Platform, DrivesAndDirectory) {
  ManualHost host;
  pc::MachineConfig config;
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  drive->cwd = {"Studies", "Part2"};
  config.drive = std::move(drive);
  auto m = MakeTestMachine(host, std::move(config));
  std::string valid;
  for (uint8_t c = 'A'; c <= 'Z'; ++c) {
    if (DriveValid(*m, c)) valid.push_back(static_cast<char>(c));
  }
  // Only the configured drive counts as valid. Its number is 2 because DOS counts from 0 for A.
  EXPECT_EQ(valid, "C");
  EXPECT_EQ(CurrentDrive(*m), 2);
  std::array<uint8_t, 64> dir{};
  CurrentDirectory(*m, dir);
  EXPECT_STREQ(reinterpret_cast<const char*>(dir.data()), "STUDIES\\PART2");
  // Five bytes leave room for four letters and the NUL, which checks the cut.
  std::array<uint8_t, 5> small{};
  CurrentDirectory(*m, small);
  EXPECT_STREQ(reinterpret_cast<const char*>(small.data()), "STUD");
}

TEST(Platform, OpenReadsTheNameUpToItsNulAndRefusesOverlongNames) {
  ManualHost host;
  pc::MachineConfig config;
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  drive->AddFile("ORVELIN.QZ1", "contents");
  config.drive = std::move(drive);
  auto m = MakeTestMachine(host, std::move(config));
  // The explicit length of 16 keeps the NUL and "junk" in the string; without it the literal would
  // end at the NUL and the test would not show where the name stops.
  const std::optional<uint16_t> h = OpenRead(*m, Bytes(std::string("orvelin.qz1\0junk", 16)));
  ASSERT_TRUE(h);
  const uint16_t segment = static_cast<uint16_t>(m->PspSegment() + 0x20);
  // 100 bytes are asked for, but the file holds the 8 of "contents".
  EXPECT_EQ(Read(*m, *h, segment, 100), 8);
  EXPECT_EQ(m->Read8(pc::Machine::Linear(segment, 0)), 'c');
  Close(*m, *h);
  // The handle is dead after Close, so the read comes back empty rather than with a count of 0.
  EXPECT_FALSE(Read(*m, *h, segment, 100));
  EXPECT_TRUE(OpenRead(*m, Bytes("ORVELIN.QZ1")));  // no NUL: the whole span
  EXPECT_FALSE(OpenRead(*m, Bytes(std::string(200, 'A'))));
  EXPECT_FALSE(OpenRead(*m, Bytes("MISSING")));
}

TEST(Platform, WriteStringSendsLongTextsInPiecesUpToTheDollar) {
  ManualHost host;
  host.redirect_stdout = true;
  auto m = MakeTestMachine(host);
  std::string text;
  // The 700 letters run through the alphabet, so a byte lost or doubled where two pieces meet
  // would change the output.
  for (int i = 0; i < 700; ++i) text.push_back(static_cast<char>('a' + i % 26));
  WriteString(*m, Bytes(text + "$ignored"));
  // The '$' that ends each piece must not appear in the output, nor anything behind the text's own
  // '$'.
  EXPECT_EQ(host.stdout_bytes, text);
  host.stdout_bytes.clear();
  WriteString(*m, Bytes("no dollar"));
  WriteChar(*m, '!');
  EXPECT_EQ(host.stdout_bytes, "no dollar!");
}

TEST(Platform, VectorsBreakCheckAndTermination) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  const pc::FarPtr dos = GetVector(*m, pc::kIntDos);
  EXPECT_EQ(pc::FarSegment(dos), pc::kDosSegment);
  SetBreakCheck(*m, 1);
  // The setting is read back through DOS function 3300h, as platform.h has no wrapper for it.
  EXPECT_EQ(pc::testing::Dos(*m, 0x3300).dl(), 1);
  // A hook that swallows every call: the program ends all the same.
  SetVector(*m, pc::kIntDos, m->RegisterHandler(0x3000, [](pc::Machine&, pc::Regs&) {}));
  try {
    Terminate(*m, 9);
  } catch (const pc::ProgramEnded& e) {
    // The hook never sees to the exit, so this code comes from the exception Terminate throws
    // itself.
    EXPECT_EQ(e.code, 9);
  }
}

}  // namespace
}  // namespace rt::platform
