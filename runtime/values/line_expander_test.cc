/*
 * Checks how '%' forms in a stored line are expanded, and how the environment copy behind them is
 * made when DOS memory is ample, scarce or used up. A Context describes the surroundings of the
 * emulated program, ConfigFor turns it into a machine configuration, and Expander starts a runtime
 * on it and runs the copy hook before a line is expanded. Expand then calls ExpandLine directly,
 * without the interpreter. The low-memory tests build a bare TestRuntime instead, because they
 * must use up memory between start-up and the hook.
 */
#include "runtime/values/line_expander.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/testing/memory_drive.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/testing/test_runtime.h"
#include "runtime/values/environment_copy.h"

namespace rt {
namespace {

using testing::Cp437;
using testing::TestRuntime;

// The full expander goes in last: the basic set already brings the copy-only one, and both assign
// the same service, so the later call wins.
void InstallExpanding(ProgramAssembly& p) {
  testing::InstallBasicModules(p);
  InstallFullExpander(p);
  p.options.build_param_list = true;
}

struct Context {
  std::vector<std::string> words;
  // Lookups upper-case the name asked for but not the stored one, so "lower" can never be found.
  // "?H" is reachable because H is no system-value letter.
  std::vector<std::string> environment = {"PATH=C:\\DOS;C:\\BIN", "COMSPEC=C:\\COMMAND.COM",
                                          "lower=hidden", "?H=query"};
  std::string program_path = "C:\\STUDY\\MENU.EXE";
  std::vector<std::string> cwd = {"STUDY"};
  unsigned memory_kb = 640;
};

pc::MachineConfig ConfigFor(const Context& s) {
  pc::MachineConfig config;
  config.words = s.words;
  config.environment = s.environment;
  config.program_path = s.program_path;
  config.memory_kb = s.memory_kb;
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  drive->AddDirectory("STUDY/MENUS");
  drive->cwd = s.cwd;
  config.drive = std::move(drive);
  return config;
}

// A runtime whose start-up hook (the environment copy) has run, as the loop runs it.
struct Expander {
  explicit Expander(const Context& s = {}) : t(InstallExpanding, "QUIT\n", ConfigFor(s)) {
    t.rt.services.startup_hook(t.rt);
  }
  // Expands `stored` (UTF-8 with code page 437 glyphs) as the stored line at CurrentLine.
  std::string Expand(std::string_view stored) {
    const std::string bytes = Cp437(stored);
    image.assign(bytes.begin(), bytes.end());
    // ExpandLine stops at the first NUL, so the stored line needs its own.
    image.push_back(0);
    t.rt.image = image;
    t.rt.current_line = 0;
    ExpandLine(t.rt);
    return std::string(reinterpret_cast<const char*>(t.rt.line.data()));
  }
  TestRuntime t;
  // Has to outlive the call to Expand, since the runtime's image is only a span over these bytes.
  std::vector<uint8_t> image;
};

struct Case {
  const char* stored;
  const char* expanded;
};

TEST(LineExpander, ExpandsEveryForm) {
  Context s;
  s.words = {"M", "two"};
  Expander e(s);
  e.t.rt.var('A') = 12;
  const Case cases[] = {
      {"BA%1", "BAM"},
      {"NA1,1,%2|%3|", "NA1,1,two||"},
      {"%0", "MENU"},
      {"BA%?@%", "BA12"},
      {"%°]%", "640"},
      {"%°A%+%°L%", "12+0"},
      {"%PATH%", "C:\\DOS;C:\\BIN"},
      {"%path%", "C:\\DOS;C:\\BIN"},
      {"%lower%|%LOWER%", "|"},
      {"%NOSUCH%!", "!"},
      {"%COMSPEC%%PATH%", "C:\\COMMAND.COMC:\\DOS;C:\\BIN"},
      {"%?F%", "05/03/94"},
      {"%?A%:\\%?B%", "C:\\STUDY"},
      {"%?C%|%?D%|%?E%", "C|STUDY|MENU.EXE"},
      {"%?C%:\\%?D%\\NAME", "C:\\STUDY\\NAME"},
      {"%?G%", "C"},
      {"<%?I%%?J%>", "<>"},
      {"%?H%", "query"},
      {"%?AB%x", "x"},
      {"a%%xb", "ab"},
      {"no form", "no form"},
  };
  // Two cases are easy to misread: "%%" also swallows the character behind it, so "a%%xb" loses
  // its x, and "%?AB%" is looked up as the environment name "?AB" because no '%' follows the A.
  for (const Case& c : cases) EXPECT_EQ(e.Expand(c.stored), Cp437(c.expanded)) << c.stored;
}

TEST(LineExpander, EmptyFormsWithoutWordsOrResult) {
  Expander e;
  EXPECT_EQ(e.Expand("BA%1"), "BA");
  EXPECT_EQ(e.Expand("%?@%"), "0");
  e.t.rt.var('A') = 255;
  EXPECT_EQ(e.Expand("%?@%"), "255");
}

TEST(LineExpander, DateUsesTheLastTwoDigitsOfTheYear) {
  Expander e;
  e.t.rt.var('S') = 104;  // 2004
  EXPECT_EQ(e.Expand("%?F%"), "05/03/04");
}

TEST(LineExpander, ProgramInARootDirectoryTakesTheBackslashBeforeTheForm) {
  Context s;
  s.program_path = "C:\\MENU.EXE";
  s.cwd = {};
  Expander e(s);
  // The output "C:\" loses its backslash at the directory form, and the text behind the form puts
  // one back; otherwise the result would hold two.
  EXPECT_EQ(e.Expand("%?C%:\\%?D%\\NAME"), "C:\\NAME");
  EXPECT_EQ(e.Expand("%?D%x"), "x");  // nothing written before it: nothing to take
  EXPECT_EQ(e.Expand("[%?B%]"), "[]");
  EXPECT_EQ(e.Expand("%?E%"), "MENU.EXE");
}

TEST(LineExpander, NestedProgramDirectory) {
  Context s;
  s.program_path = "C:\\STUDY\\MENUS\\MENU.EXE";
  Expander e(s);
  // The last backslash is at index 14, so the form gives the 11 characters from index 3 on.
  EXPECT_EQ(e.Expand("%?D%"), "STUDY\\MENUS");
}

TEST(LineExpander, FormsCutOffByTheLineEndGiveNothing) {
  Expander e;
  const Case cases[] = {
      {"ab%", "ab"},  {"ab%%", "ab"}, {"ab%PATH", "ab"}, {"ab%?A", "ab"},
      {"ab%?", "ab"}, {"ab%°", "ab"}, {"ab%°A", "ab"},   {"%", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(e.Expand(c.stored), Cp437(c.expanded)) << c.stored;
  // Nothing of a longer earlier line is left behind the NUL.
  e.Expand(std::string(200, 'x'));
  e.Expand("ab%PATH");
  for (size_t i = 2; i < e.t.rt.line.size(); ++i) ASSERT_EQ(e.t.rt.line[i], 0) << i;
}

TEST(LineExpander, ExpandedLineStopsAt255Characters) {
  Context s;
  s.environment = {"LONG=" + std::string(200, 'v')};
  Expander e(s);
  const std::string expanded = e.Expand("NA%LONG%%LONG%tail");
  EXPECT_EQ(expanded.size(), 255u);
  // "NA" and the first value make 202 characters, the second value adds 53 of its 200, and "tail"
  // is dropped whole.
  EXPECT_EQ(expanded, "NA" + std::string(253, 'v'));
  EXPECT_EQ(e.t.rt.line[255], 0);
  EXPECT_EQ(e.Expand(std::string(300, 'y')), std::string(255, 'y'));
}

TEST(LineExpander, VariableOutsideTheTableGivesNothing) {
  Expander e;
  // '^' comes right after ']', the last variable, and would be slot 29 where 28 is the highest.
  EXPECT_EQ(e.Expand("<%°^%>"), "<>");
  EXPECT_EQ(e.Expand("<%°a%>"), "<>");
}

TEST(EnvironmentCopy, NamesBeyondTheCopyAreNotFound) {
  Context s;
  // FILL takes bytes 0 to 2548, NEAR 2549 to 2555; FAR's name would begin at 2556, and the
  // copy's last two bytes (2558, 2559) are cleared.
  s.environment = {"FILL=" + std::string(2543, 'f'), "NEAR=1", "FAR=" + std::string(20, 'z')};
  Expander e(s);
  EXPECT_EQ(e.t.rt.env_size, 2560);
  EXPECT_EQ(e.Expand("%NEAR%"), "1");  // its entry ends within the first 2558 bytes
  // Only "FA" of this entry survives in the copy; without its '=' it matches no name.
  EXPECT_EQ(e.Expand("[%FAR%]"), "[]");
}

TEST(EnvironmentCopy, CopiesTheEnvironmentIntoABlockOfItsOwn) {
  Expander e;
  const RuntimeState& rt = e.t.rt;
  ASSERT_NE(rt.env_segment, 0);
  const uint16_t original = e.t.machine->Read16(pc::Machine::Linear(rt.psp_segment, 0x2C));
  EXPECT_NE(rt.env_segment, original);
  const std::string first = "PATH=C:\\DOS;C:\\BIN";
  for (uint32_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(e.t.machine->Read8(pc::Machine::Linear(rt.env_segment, 0) + i), first[i]);
  }
}

// Leaves `free_paragraphs` as the largest free DOS block (or as near as the chain allows).
uint16_t SqueezeMemory(pc::Machine& m, uint16_t free_paragraphs) {
  // FFFFh paragraphs are more than the machine can have, so the request fails and reports the
  // largest free block.
  const platform::Allocation probe = platform::Allocate(m, 0xFFFF);
  EXPECT_FALSE(probe.ok);
  if (probe.largest > free_paragraphs + 1) {
    // The extra paragraph pays for the memory control block of what remains: with 1000 free and 40
    // wanted, taking 959 leaves 41, one of them for that header.
    EXPECT_TRUE(
        platform::Allocate(m, static_cast<uint16_t>(probe.largest - free_paragraphs - 1)).ok);
  }
  return platform::Allocate(m, 0xFFFF).largest;
}

TEST(EnvironmentCopy, ShrinksToWhatDosCanGiveAndStaysInsideItsBlock) {
  for (uint16_t left : {uint16_t{40}, uint16_t{3}, uint16_t{2}}) {
    TestRuntime t(InstallExpanding, "QUIT\n", ConfigFor({}));
    const uint16_t largest = SqueezeMemory(*t.machine, left);
    // The default copy takes 160 paragraphs (2560 bytes); with that many free nothing would
    // shrink.
    ASSERT_LT(largest, 160) << left;
    t.rt.services.startup_hook(t.rt);
    ASSERT_NE(t.rt.env_segment, 0) << left;
    // One paragraph less than the largest block is taken: 40 free give 39 paragraphs, or 624
    // bytes, and 2 free give 16 bytes.
    EXPECT_EQ(t.rt.env_size, (largest - 1) * 16) << left;
    const uint32_t end = pc::Machine::Linear(t.rt.env_segment, t.rt.env_size);
    EXPECT_EQ(t.machine->Read8(end - 1), 0);
    EXPECT_EQ(t.machine->Read8(end - 2), 0);
    // The memory control block behind the copy is whole: DOS can still hand out what is left.
    const platform::Allocation after = platform::Allocate(*t.machine, 0xFFFF);
    EXPECT_FALSE(after.ok);
    // Zero is a valid result, as the single paragraph left over can be used up by its own control
    // block.
    if (after.largest > 0) {
      EXPECT_TRUE(platform::Allocate(*t.machine, after.largest).ok);
    }
  }
}

TEST(EnvironmentCopy, NoCopyWhenDosHasNothingLeft) {
  for (uint16_t left : {uint16_t{1}, uint16_t{0}}) {
    TestRuntime t(InstallExpanding, "QUIT\n", ConfigFor({}));
    SqueezeMemory(*t.machine, left);
    const platform::Allocation probe = platform::Allocate(*t.machine, 0xFFFF);
    // Other free blocks in the chain may still be big enough for a copy, and then the case cannot
    // be tested.
    if (probe.largest >= 2) GTEST_SKIP() << "the chain leaves " << probe.largest;
    t.rt.services.startup_hook(t.rt);
    EXPECT_EQ(t.rt.env_segment, 0);
    EXPECT_EQ(t.rt.env_size, 0);
    // Nine bytes are the eight characters and the literal's NUL; the literal is static, so the
    // span stays valid.
    t.rt.image = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("[%PATH%]"), 9);
    t.rt.current_line = 0;
    ExpandLine(t.rt);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.rt.line.data()), "[]");
  }
}

TEST(EnvironmentCopy, EmptyEnvironmentStillGivesTheProgramPath) {
  Context s;
  s.environment = {};
  Expander e(s);
  // The path is read from the original block, behind its strings, so it does not depend on any
  // entry being in the copy.
  EXPECT_EQ(e.Expand("[%PATH%]%?E%"), "[]MENU.EXE");
}

}  // namespace
}  // namespace rt
