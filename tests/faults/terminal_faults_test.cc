// The terminal under stress: a terminal of 1 x 1, one resized over and over during a
// marquee, the terminal hung up (or SIGHUP sent) during a wait and during an animation,
// SIGTERM during the viewer. The programs run on a pseudo-terminal whose far end is
// libvterm; each run must end with its documented status (128 + n for a signal, the key's
// scan code otherwise), leave the terminal's modes as the shell had them, the cursor shown
// and the mouse reports off, and put no byte of screen content on it as a control.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/screen_dump.h"
#include "hosts/terminal/terminal_compose.h"
#include "hosts/terminal/terminal_renderer.h"
#include "hosts/testing/terminal_pty.h"
#include "tests/faults/fault_support.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using hosts::testing::PseudoTerminal;
using hosts::testing::VirtualTerminal;

const std::vector<std::string> kEnvironment = {"TERM=xterm-256color", "LANG=C.UTF-8", "COLORTERM="};
constexpr int kStatusX = 0x2D;  // the scan code of the key x, which ends the scripts below
constexpr int kStatusHangup = 128 + SIGHUP;
constexpr int kStatusTerm = 128 + SIGTERM;

// A marquee of about three seconds, then a line to wait on, then a key wait.
constexpr char kMarqueeScript[] =
    "=A0,14\n"
    "=B\n"
    "23,,70,8,\"A MARQUEE OVER A TERMINAL THAT CHANGES\"\n"
    "NA20,0,marquee done\n"
    "AA\n"
    "QUIT\n";

// Window animations for as long as the test needs: an exploding frame and a shrinking
// close, over and over.
constexpr char kAnimationScript[] =
    "=A0,30\n"
    "NA0,0,animating\n"
    ":a\n"
    "`12,2,76,20\n"
    "5C,,,,2\n"
    "`6\n"
    "BAa\n"
    "QUIT\n";

std::string SourceDir() {
  const char* dir = std::getenv("TEXTSTAGE_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

bool RowHas(const VirtualTerminal& vt, int row, const std::string& text) {
  return row < vt.rows() && vt.RowText(row).find(text) != std::string::npos;
}

class TerminalFaults : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> argv, int rows = 25, int columns = 80) {
    pty = std::make_unique<PseudoTerminal>(rows, columns);
    tcgetattr(pty->program_fd(), &shell_modes);
    pty->Spawn(argv, kEnvironment);
  }
  void StartScript(const std::string& script, int rows = 25, int columns = 80) {
    dir.Write("test.script", script);
    Start({TEXTSTAGE_SCRIPTRT, "--drive", dir.path(), dir.path() + "/test.script"}, rows, columns);
  }
  void StartStudymenu(const std::string& word) {
    Start({TEXTSTAGE_STUDYMENU, "--drive", SourceDir() + "/programs/studymenu/studies", word});
  }
  bool Shows(int row, const std::string& text, std::chrono::milliseconds limit = 10s) {
    return pty->PumpUntil([&](const VirtualTerminal& vt) { return RowHas(vt, row, text); }, limit);
  }
  void TypeX() { pty->Type(pty->vt().TypeCharacter(U'x')); }
  // The terminal as the shell had it, and nothing of the screen sent as a control.
  void ExpectTerminalPutBack() {
    termios modes{};
    tcgetattr(pty->program_fd(), &modes);
    EXPECT_EQ(modes.c_lflag, shell_modes.c_lflag);
    EXPECT_EQ(modes.c_iflag, shell_modes.c_iflag);
    EXPECT_EQ(modes.c_oflag, shell_modes.c_oflag);
    EXPECT_TRUE(pty->vt().cursor_visible());
    EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_NONE);
    ExpectNoContentControls();
  }
  void ExpectNoContentControls() {
    for (const auto& [control, count] : pty->vt().controls()) {
      EXPECT_TRUE(control == '\r' || control == '\n' || control == '\b' || control == '\t')
          << "control " << int{control} << " x" << count;
    }
    EXPECT_EQ(pty->output().find("emulated PC:"), std::string::npos);
  }

  TempDir dir;
  std::unique_ptr<PseudoTerminal> pty;
  termios shell_modes{};
};

// A 1 x 1 terminal holds one character of the notice; a key typed then is dropped (the
// PC stands still); grown to 80 x 25 it shows the page, and the program goes on to its end.
TEST_F(TerminalFaults, OneByOneTerminalShowsTheNoticeThenThePage) {
  StartScript("NA5,0,tiny terminal\nAA\nQUIT\n", 1, 1);
  ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) { return vt.Cell(0, 0).glyph == U'T'; }))
      << pty->vt().RowText(0);
  TypeX();
  EXPECT_EQ(pty->WaitExit(300ms), std::nullopt);
  pty->Resize(25, 80);
  ASSERT_TRUE(Shows(5, "tiny terminal"));
  TypeX();
  EXPECT_EQ(pty->WaitExit(5s), kStatusX);
  ExpectTerminalPutBack();
}

// Sizes change under the marquee: too small, larger, back. Once it has ended the terminal
// shows exactly the screen a headless run of the same script ends with.
TEST_F(TerminalFaults, ResizedDuringAMarqueeEndsWithTheRightScreen) {
  dir.Write("test.script", kMarqueeScript);
  const std::string dump = dir.path() + "/headless.dump";
  const ProcessResult headless =
      RunProcess({TEXTSTAGE_SCRIPTRT, "--headless", "--drive", dir.path(), "--keys", "wait:10s x",
                  "--dump", dump, dir.path() + "/test.script"},
                 kEnvironment, dir.path());
  ASSERT_EQ(headless.status, kStatusX) << headless.err;
  hosts::ScreenSnapshot expected;
  std::string error;
  ASSERT_TRUE(hosts::ParseDump(dir.Read("headless.dump"), expected, error)) << error;

  StartScript(kMarqueeScript);
  ASSERT_TRUE(
      pty->PumpUntil([](const VirtualTerminal& vt) { return vt.Cell(8, 70).glyph != U' '; }, 3s));
  const int sizes[][2] = {{10, 40}, {1, 1}, {43, 132}, {24, 80}, {25, 79}, {30, 100}, {25, 80}};
  for (const auto& size : sizes) {
    pty->Resize(size[0], size[1]);
    std::this_thread::sleep_for(150ms);
    pty->Pump(10ms, 100ms);
  }
  ASSERT_TRUE(Shows(20, "marquee done")) << pty->vt().RowText(20);
  pty->Pump(100ms);
  for (int row = 0; row < hosts::kScreenRows; ++row) {
    for (int column = 0; column < hosts::kScreenColumns; ++column) {
      const size_t at = static_cast<size_t>(row * hosts::kScreenColumns + column) * 2;
      const char32_t glyph =
          hosts::ShownLook(hosts::LookOfCell(expected.cells[at], expected.cells[at + 1], 3, {}),
                           hosts::ColourDepth::k256)
              .glyph;
      ASSERT_EQ(pty->vt().Cell(row, column).glyph, glyph) << row << "," << column;
    }
  }
  TypeX();
  EXPECT_EQ(pty->WaitExit(5s), kStatusX);
  ExpectTerminalPutBack();
}

// The menu of studymenu (started at its label m) waits for a key: SIGHUP, or the terminal
// itself going away, ends the run with 129.
TEST_F(TerminalFaults, HangupDuringAWait) {
  StartStudymenu("m");
  ASSERT_TRUE(Shows(16, "Study One"));
  pty->Signal(SIGHUP);
  EXPECT_EQ(pty->WaitExit(5s), kStatusHangup);
  ExpectTerminalPutBack();
  EXPECT_TRUE(RowHas(pty->vt(), 16, "Study One"));  // the last screen stays

  StartStudymenu("m");
  ASSERT_TRUE(Shows(16, "Study One"));
  pty->HangUp();
  EXPECT_EQ(pty->WaitExit(5s), kStatusHangup);
}

TEST_F(TerminalFaults, HangupDuringAnAnimation) {
  StartScript(kAnimationScript);
  ASSERT_TRUE(Shows(0, "animating"));
  std::this_thread::sleep_for(300ms);
  pty->Signal(SIGHUP);
  EXPECT_EQ(pty->WaitExit(5s), kStatusHangup);
  ExpectTerminalPutBack();

  StartScript(kAnimationScript);
  ASSERT_TRUE(Shows(0, "animating"));
  std::this_thread::sleep_for(300ms);
  pty->HangUp();
  EXPECT_EQ(pty->WaitExit(5s), kStatusHangup);

  // The same during a marquee, the longest animation there is.
  StartScript(kMarqueeScript);
  ASSERT_TRUE(
      pty->PumpUntil([](const VirtualTerminal& vt) { return vt.Cell(8, 70).glyph != U' '; }, 3s));
  pty->Signal(SIGHUP);
  EXPECT_EQ(pty->WaitExit(5s), kStatusHangup);
  ExpectTerminalPutBack();
}

// studymenu started at label 7 shows study seven in the viewer at once; SIGTERM there
// ends the run with 143 and leaves the study on the terminal.
TEST_F(TerminalFaults, TermDuringTheViewer) {
  StartStudymenu("7");
  ASSERT_TRUE(Shows(1, "STUDY SEVEN")) << pty->vt().RowText(1);
  pty->Signal(SIGTERM);
  EXPECT_EQ(pty->WaitExit(5s), kStatusTerm);
  ExpectTerminalPutBack();
  EXPECT_TRUE(RowHas(pty->vt(), 1, "STUDY SEVEN"));
}

}  // namespace
}  // namespace faults
