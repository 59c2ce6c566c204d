// --warn in a terminal: the warnings of a run wait until the terminal host has put the
// terminal back, then follow the program's last screen; the run's status is its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/testing/terminal_pty.h"

namespace hosts {
namespace {

using namespace std::chrono_literals;

TEST(WarnInATerminal, TheWarningsFollowTheLastScreen) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("warn_pty_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "w.script", std::ios::binary) << "=B\nNA2,3,drawn\n>220,0\nBAnosuch\nQUIT\n";
  testing::PseudoTerminal pty(25, 80);
  pty.Spawn({SCRIPTRT_PATH, "--warn", "--drive", dir.string(), (dir / "w.script").string()},
            {"TERM=xterm-256color", "LANG=C.UTF-8"});
  EXPECT_EQ(pty.WaitExit(10000ms), 0);
  pty.Pump(100ms, 2000ms);
  // The script put the PC's cursor on row 20: the warning starts on the row below, after
  // the terminal was put back (the last screen is still there).
  const std::string warning = "w.script:4:3: warning: no label \"nosuch\": the program ends";
  const std::string& output = pty.output();
  const size_t at = output.find(warning);
  ASSERT_NE(at, std::string::npos) << output;
  EXPECT_GT(at, output.find("drawn"));
  EXPECT_NE(pty.vt().RowText(21).find(dir.string()), std::string::npos) << pty.vt().RowText(21);
  EXPECT_NE(pty.vt().RowText(2).find("drawn"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hosts
