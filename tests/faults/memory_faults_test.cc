// DOS memory refused at each allocation of a run in turn: the environment copy, a window's
// saved region, the menu's screen copy and the viewer's three blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/testing/memory_drive.h"
#include "runtime/core/modules.h"
#include "runtime/testing/test_runtime.h"
#include "tests/faults/fault_support.h"

namespace faults {
namespace {

using rt::testing::TestRuntime;

constexpr char kOutOfMemory[] = "Out of memory - task abandoned";
constexpr uint16_t kKeyX = 0x2D78;  // scan code 2Dh: 45
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr int64_t kSecond = 1'000'000;

// Every kind of block in one run: the pause leaves ResultCode 45 (x), the menu (its bar
// starting on item 1, then Down and Enter) 2.
constexpr char kScript[] =
    "AA\n"
    "`110,10,40,8\n"
    "NA1,,First\n"
    "NA2,,Second\n"
    "KA1,2,20,2,1,,,1\n"
    "`6\n"
    "gAA.TXT /Q\n"
    "NA20,0,[%PATH%]\n"
    "QUIT\n";

struct Allocation {
  const char* what;
  int exit_code;  // ResultCode when DOS refuses it
};
// In the order the run asks for them.
constexpr Allocation kAllocations[] = {
    {"environment copy", 2}, {"window", 45},     {"menu copy", 45},
    {"viewer save area", 2}, {"viewer text", 2}, {"viewer row", 2},
};

pc::MachineConfig Config() {
  pc::MachineConfig config;
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  drive->AddFile("A.TXT", "line one\r\nline two\r\n");
  config.drive = std::move(drive);
  config.environment = {"PATH=C:\\DOS"};
  return config;
}

struct RunEnd {
  int exit_code = -1;
  int allocations = 0;
  std::string stdout_bytes;
  std::string row20;
  bool cursor_hidden = true;
};

RunEnd RunRefusing(int refuse) {
  TestRuntime t(rt::InstallFullModuleSet, kScript, Config());
  ThrowMemoryFaults(t.host);
  t.host.redirect_stdout = true;
  const AllocationRefuser refuser(*t.machine, refuse);
  int64_t at = 0;
  for (uint16_t key : {kKeyX, kKeyDown, kKeyEnter}) t.host.KeyAt(at += kSecond, key);
  RunEnd run;
  run.exit_code = t.RunScript();
  run.allocations = refuser.calls();
  run.stdout_bytes = t.Stdout();
  run.row20 = t.Row(20).substr(0, 20);
  run.cursor_hidden = t.machine->cursor().hidden;
  return run;
}

TEST(MemoryRefused, ARunWithEnoughMemoryMakesEachAllocationOnce) {
  const RunEnd run = RunRefusing(0);
  EXPECT_EQ(run.allocations, static_cast<int>(std::size(kAllocations)));
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.stdout_bytes, "");
  EXPECT_EQ(run.row20, "[C:\\DOS]            ");
}

// A refused command block ends the run at once with the message and ResultCode; the exit
// path shows the cursor again. The environment copy is no command's block: without it the
// run goes on and every environment name reads as empty.
TEST(MemoryRefused, EachAllocationInTurn) {
  for (int n = 1; n <= static_cast<int>(std::size(kAllocations)); ++n) {
    const Allocation& a = kAllocations[n - 1];
    SCOPED_TRACE(a.what);
    RunEnd run;
    try {
      run = RunRefusing(n);
    } catch (const MemoryFault& fault) {
      FAIL() << "memory " << fault.what << " at " << fault.address;
    }
    EXPECT_EQ(run.exit_code, a.exit_code);
    EXPECT_FALSE(run.cursor_hidden);
    if (n == 1) {
      EXPECT_EQ(run.stdout_bytes, "");
      EXPECT_EQ(run.row20, "[]                  ");
      EXPECT_EQ(run.allocations, static_cast<int>(std::size(kAllocations)));
    } else {
      EXPECT_EQ(run.stdout_bytes, kOutOfMemory);
      EXPECT_EQ(run.allocations, n);
    }
  }
}

// The program itself in 64 KB: the menu fits, the viewer's 64 KiB block for study one does
// not. The message shows on the screen (DOS standard output of a headless run), and the
// exit status is the menu's result, item 1.
TEST(MemoryRefused, StudymenuIn64KbEndsWithTheMessageAndTheMenuResult) {
  const TempDir dir;
  const char* source = std::getenv("TEXTSTAGE_SOURCE_DIR");
  const std::string studies =
      std::string(source != nullptr ? source : ".") + "/programs/studymenu/studies";
  const ProcessResult result =
      RunProcess({TEXTSTAGE_STUDYMENU, "--headless", "--memory", "64", "--drive", studies, "--keys",
                  "wait:25s a", "--dump", dir.path() + "/dump"},
                 {"TERM=dumb"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> rows = DumpRows(dir.Read("dump"));
  ASSERT_EQ(rows.size(), 25u);
  bool said = false;
  for (const std::string& row : rows) said = said || row.starts_with(kOutOfMemory);
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace faults
