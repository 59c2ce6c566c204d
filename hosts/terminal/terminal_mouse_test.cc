// The mouse in a terminal, as a person uses it: a quick click whose press and release come
// in one read still counts, and with the terminal's own pointer (--mouse click, the
// default) a click in a menu chooses the item under it while pointer travel moves nothing.
// Each program runs on a pseudo-terminal whose far end is libvterm; the mouse reports are
// written as a terminal sends them, both in one write where the test says so.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/testing/terminal_pty.h"

namespace hosts {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;
using testing::VirtualTerminal;

const std::vector<std::string> kEnvironment = {"TERM=xterm-256color", "LANG=C.UTF-8"};
constexpr int kStatusEnter = 28;  // a pause's result for Enter, and so for a click
constexpr int kStatusX = 0x2D;    // the scan code of x

// Mouse reports of the left button at a cell (0-based), as terminals send them: the SGR
// form (1006) and the original X10 form, whose release names no button.
std::string Sgr(bool down, int row, int column, int button = 0) {
  return "\033[<" + std::to_string(button) + ";" + std::to_string(column + 1) + ";" +
         std::to_string(row + 1) + (down ? "M" : "m");
}
std::string X10(bool down, int row, int column, int button = 0) {
  return std::string("\033[M") + static_cast<char>(32 + (down ? button : 3)) +
         static_cast<char>(33 + column) + static_cast<char>(33 + row);
}
using Report = std::string (*)(bool down, int row, int column, int button);
std::string Click(Report report, int row, int column) {
  return report(true, row, column, 0) + report(false, row, column, 0);
}
// The pointer travelling over the screen with no button held (motion reports, which a
// terminal sends only when asked for them, and some send anyway).
std::string Travel(Report report) {
  std::string bytes;
  for (int step = 0; step < 24; ++step) bytes += report(true, step, step * 3, 32 + 3);
  for (int step = 24; step >= 0; step -= 4) bytes += report(true, step, 79 - step, 32 + 3);
  return bytes;
}

bool RowHas(const VirtualTerminal& vt, int row, const std::string& text) {
  return row < vt.rows() && vt.RowText(row).find(text) != std::string::npos;
}

// Four items down the screen's rows 2 to 5, the bar on the first; the choice is the status.
constexpr char kMenu[] =
    "NA1,2,menu\n"
    "NA2,2,a First\nNA3,2,b Second\nNA4,2,c Third\nNA5,2,d Fourth\n"
    "KA2,2,20,4,1,,,1\nQ\nQUIT\n";

class TerminalMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("terminal_mouse_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Start(const std::string& script, std::vector<std::string> options = {}) {
    std::ofstream(dir / "test.script", std::ios::binary) << script;
    std::vector<std::string> argv = {SCRIPTRT_PATH, "--drive", dir.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back((dir / "test.script").string());
    pty = std::make_unique<PseudoTerminal>(25, 80);
    pty->Spawn(argv, kEnvironment);
  }
  bool Shows(int row, const std::string& text) {
    return pty->PumpUntil([&](const VirtualTerminal& vt) { return RowHas(vt, row, text); });
  }

  std::filesystem::path dir;
  std::unique_ptr<PseudoTerminal> pty;
};

// A press and its release in one write, as a fast click or a multiplexer sends them: the
// pause still ends (the click is Enter), and the next key goes to the next pause, not to
// the one the click should have ended. In either report form and either mouse mode.
TEST_F(TerminalMouse, AQuickClickInOneWriteEndsAPause) {
  for (const Report report : {Report{Sgr}, Report{X10}}) {
    for (const char* mode : {"click", "motion"}) {
      SCOPED_TRACE(std::string(report == Sgr ? "SGR " : "X10 ") + mode);
      Start("NA0,0,first\nAA\nNA1,0,second %?@%\nAA\nQUIT\n", {"--mouse", mode});
      ASSERT_TRUE(Shows(0, "first"));
      pty->Type(Click(report, 12, 40));
      ASSERT_TRUE(Shows(1, "second " + std::to_string(kStatusEnter))) << pty->vt().RowText(1);
      pty->Type("x");
      EXPECT_EQ(pty->WaitExit(3s), kStatusX);
    }
  }
}

// With the terminal's pointer, a click chooses the item under it, after the pointer has
// travelled all over the screen; a click off the items takes the highlighted one.
TEST_F(TerminalMouse, AClickChoosesTheItemUnderThePointer) {
  struct Case {
    Report report;
    int row, column, chosen;
  };
  for (const Case c : {Case{Sgr, 4, 3, 3}, Case{X10, 5, 21, 4}, Case{Sgr, 4, 22, 1},
                       Case{X10, 1, 2, 1}, Case{Sgr, 20, 10, 1}}) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    Start(kMenu);
    ASSERT_TRUE(Shows(1, "menu"));
    pty->Type(Travel(c.report));
    pty->Type(Click(c.report, c.row, c.column));
    EXPECT_EQ(pty->WaitExit(3s), c.chosen);
  }
}

// Pointer travel alone moves nothing: not the bar (Enter then takes the first item), and
// the terminal is asked for clicks only, never for motion.
TEST_F(TerminalMouse, TravelAloneMovesNothing) {
  for (const Report report : {Report{Sgr}, Report{X10}}) {
    Start(kMenu);
    ASSERT_TRUE(Shows(1, "menu"));
    EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_CLICK);
    pty->Type(Travel(report));
    pty->Pump(150ms);
    pty->Type("\r");
    EXPECT_EQ(pty->WaitExit(3s), 1);
  }
}

// The wheel moves the bar one item a notch in either mode; --mouse off asks the terminal
// for no reports at all, and --mouse motion for motion too.
TEST_F(TerminalMouse, TheWheelMovesTheBarAndTheModesAskForTheirReports) {
  for (const char* mode : {"click", "motion"}) {
    SCOPED_TRACE(mode);
    Start(kMenu, {"--mouse", mode});
    ASSERT_TRUE(Shows(1, "menu"));
    EXPECT_EQ(pty->vt().mouse_mode(),
              std::string(mode) == "click" ? VTERM_PROP_MOUSE_CLICK : VTERM_PROP_MOUSE_MOVE);
    pty->Type(Sgr(true, 10, 40, 65) + Sgr(true, 10, 40, 65));  // two notches down
    pty->Pump(150ms);
    pty->Type("\r");
    EXPECT_EQ(pty->WaitExit(3s), 3);
  }
  for (const char* off : {"--mouse=off", "--no-mouse"}) {
    Start(kMenu, {off});
    ASSERT_TRUE(Shows(1, "menu"));
    EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_NONE);
    pty->Type("\r");
    EXPECT_EQ(pty->WaitExit(3s), 1);
  }
}

}  // namespace
}  // namespace hosts
