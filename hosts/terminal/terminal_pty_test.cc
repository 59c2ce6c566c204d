// The programs in a terminal: each test runs a program on a pseudo-terminal of 80 x 25
// whose far end is libvterm, and looks at what a person would see.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "hosts/screen_dump.h"
#include "hosts/terminal/terminal_compose.h"
#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_renderer.h"
#include "hosts/testing/terminal_entries.h"
#include "hosts/testing/terminal_pty.h"
#include "pc/cp437.h"

namespace hosts {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;
using testing::VirtualTerminal;

// No UTF-8 locale named: the host must find one for its output itself.
const std::vector<std::string> kEnvironment = {"TERM=xterm-256color", "LC_ALL=C", "LANG=C",
                                               "COLORTERM="};

bool Contains(const VirtualTerminal& vt, int row, const std::string& text) {
  return vt.RowText(row).find(text) != std::string::npos;
}

// A full block, drawn as a blank in the block's colour where the terminal has it.
bool ShowsBlock(const VirtualTerminal& vt, int row, int column) {
  const testing::TerminalCell cell = vt.Cell(row, column);
  return cell.glyph == U'\u2588' || (cell.glyph == U' ' && !cell.background.is_default);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TerminalPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir =
        std::filesystem::temp_directory_path() / ("terminal_pty_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Start(std::vector<std::string> argv, int rows = 25, int columns = 80,
             const std::string& stdout_file = "", bool as_job = false) {
    pty = std::make_unique<PseudoTerminal>(rows, columns);
    tcgetattr(pty->program_fd(), &shell_modes);
    pty->Spawn(argv, environment, stdout_file, as_job);
  }
  void StartDiskintro(int rows = 25, int columns = 80, bool as_job = false) {
    Start({DISKINTRO_PATH, "--drive", dir.string()}, rows, columns, "", as_job);
  }
  // Keys typed while a screen is drawn are discarded by the program, so the key is typed
  // again until the second screen shows.
  bool PressKeyForSecondScreen() {
    for (int attempt = 0; attempt < 20; ++attempt) {
      pty->Type(pty->vt().TypeCharacter(U'x'));
      if (pty->PumpUntil(
              [](const VirtualTerminal& vt) {
                return vt.Cell(7, 0).glyph == U'\u255E' && vt.Cell(20, 77).glyph == U'\u255B';
              },
              300ms)) {
        return true;
      }
    }
    return false;
  }
  // A script for scriptrt in the test's folder, run with that folder as drive C:.
  void StartScript(const std::string& script, const std::string& stdout_file = "") {
    std::ofstream(dir / "test.script", std::ios::binary) << script;
    Start({SCRIPTRT_PATH, "--drive", dir.string(), (dir / "test.script").string()}, 25, 80,
          stdout_file);
  }
  bool FirstScreenShown() {
    return pty->PumpUntil([](const VirtualTerminal& vt) {
      return Contains(vt, 16, "OR press any key") && ShowsBlock(vt, 18, 0) &&
             ShowsBlock(vt, 18, 77);
    });
  }
  void ExpectTerminalPutBack() {
    termios modes{};
    tcgetattr(pty->program_fd(), &modes);
    EXPECT_EQ(modes.c_lflag, shell_modes.c_lflag);
    EXPECT_EQ(modes.c_iflag, shell_modes.c_iflag);
    EXPECT_EQ(modes.c_oflag, shell_modes.c_oflag);
    EXPECT_TRUE(pty->vt().cursor_visible());
    EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_NONE);
    EXPECT_FALSE(pty->vt().alternate_screen());
  }

  std::filesystem::path dir;
  std::unique_ptr<PseudoTerminal> pty;
  termios shell_modes{};
  std::vector<std::string> environment = kEnvironment;
};

// The terminal shows what the PC shows: the headless run's dump of the same screen, cell
// for cell, in the 256-colour palette's nearest colours.
TEST_F(TerminalPtyTest, DiskintroIsDrawnCellForCell) {
  const std::filesystem::path dump = dir / "first.dump";
  const std::string command = std::string(DISKINTRO_PATH) +
                              " --headless --keys 'wait:1s dump:" + dump.string() +
                              "' >/dev/null 2>&1";
  std::system(command.c_str());
  ScreenSnapshot expected;
  std::string error;
  ASSERT_TRUE(ParseDump(ReadFile(dump), expected, error)) << error;

  StartDiskintro();
  ASSERT_TRUE(FirstScreenShown()) << pty->vt().RowText(16);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const size_t at = static_cast<size_t>(row * kScreenColumns + column) * 2;
      const CellLook look = ShownLook(LookOfCell(expected.cells[at], expected.cells[at + 1], 3, {}),
                                      ColourDepth::k256);
      const testing::TerminalCell cell = pty->vt().Cell(row, column);
      ASSERT_EQ(cell.glyph, look.glyph) << row << "," << column;
      ASSERT_EQ(cell.background.index, TerminalColour(look.background, ColourDepth::k256))
          << row << "," << column;
      if (cell.glyph == U' ') continue;  // a blank may be erased, without a foreground
      ASSERT_EQ(cell.foreground.index, TerminalColour(look.foreground, ColourDepth::k256))
          << row << "," << column;
    }
  }
  EXPECT_FALSE(pty->vt().cursor_visible());
  EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_CLICK);
}

// Under each common terminfo entry: the screen cell for cell in the colours the entry
// offers (the 256-colour palette's nearest, or the 8 ANSI colours with bold for bright
// text), a key and a click reach the program, and the terminal goes back.
class TerminalEntriesTest : public TerminalPtyTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalEntriesTest, DiskintroIsDrawnTakesKeysAndClicksAndPutsTheTerminalBack) {
  const std::string term = GetParam();
  environment = {"TERM=" + term, "LANG=C.UTF-8", "COLORTERM="};
  TerminalCaps caps;
  std::string error;
  ASSERT_TRUE(LoadTerminalCaps(term, caps, error)) << error;
  const ColourDepth depth = DepthOfTerminal(caps);
  const std::filesystem::path dump = dir / "first.dump";
  const std::string command = std::string(DISKINTRO_PATH) +
                              " --headless --keys 'wait:1s dump:" + dump.string() +
                              "' >/dev/null 2>&1";
  std::system(command.c_str());
  ScreenSnapshot expected;
  ASSERT_TRUE(ParseDump(ReadFile(dump), expected, error)) << error;

  StartDiskintro();
  ASSERT_TRUE(FirstScreenShown()) << pty->vt().RowText(16);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const size_t at = static_cast<size_t>(row * kScreenColumns + column) * 2;
      const CellLook look =
          ShownLook(LookOfCell(expected.cells[at], expected.cells[at + 1], 3, {}), depth);
      const Pen pen = PenFor(look, depth);
      const testing::TerminalCell cell = pty->vt().Cell(row, column);
      ASSERT_EQ(cell.glyph, look.glyph) << row << "," << column;
      ASSERT_EQ(cell.background.index, pen.bg) << row << "," << column;
      if (cell.glyph == U' ') continue;
      ASSERT_EQ(cell.foreground.index, pen.fg) << row << "," << column;
      ASSERT_EQ(cell.bold, pen.bold) << row << "," << column;
    }
  }
  ASSERT_TRUE(PressKeyForSecondScreen());
  // The second screen, which the terminal reaches by scrolling part of the first.
  const std::filesystem::path second = dir / "second.dump";
  const std::string second_command =
      std::string(DISKINTRO_PATH) +
      " --headless --keys 'wait:1s x wait:1s dump:" + second.string() + "' >/dev/null 2>&1";
  std::system(second_command.c_str());
  ASSERT_TRUE(ParseDump(ReadFile(second), expected, error)) << error;
  pty->Pump();
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const size_t at = static_cast<size_t>(row * kScreenColumns + column) * 2;
      const CellLook look =
          ShownLook(LookOfCell(expected.cells[at], expected.cells[at + 1], 3, {}), depth);
      ASSERT_EQ(pty->vt().Cell(row, column).glyph, look.glyph) << row << "," << column;
      ASSERT_EQ(pty->vt().Cell(row, column).background.index, PenFor(look, depth).bg)
          << row << "," << column;
    }
  }
  pty->Type(pty->vt().PressMouse(true, 12, 40) + pty->vt().PressMouse(false, 12, 40));
  EXPECT_EQ(pty->WaitExit(5s), 28);
  ExpectTerminalPutBack();
}

INSTANTIATE_TEST_SUITE_P(Entries, TerminalEntriesTest, ::testing::ValuesIn(kTerminalEntries),
                         EntryTestName);

// A key ends the first screen, a click (Enter) the second; the program's exit code is
// Enter's scan code, the last screen stays and the prompt follows at row 4, below the
// cursor the script left on row 3.
TEST_F(TerminalPtyTest, KeyAndClickReachTheProgramAndTheTerminalIsPutBack) {
  StartDiskintro();
  ASSERT_TRUE(FirstScreenShown());
  ASSERT_TRUE(PressKeyForSecondScreen());
  // Press and release in one burst: the program must still see the button down.
  pty->Type(pty->vt().PressMouse(true, 12, 40) + pty->vt().PressMouse(false, 12, 40));
  EXPECT_EQ(pty->WaitExit(5s), 28);
  EXPECT_TRUE(Contains(pty->vt(), 1, "Lanternwick"));
  EXPECT_EQ(pty->vt().cursor_row(), 4);
  EXPECT_EQ(pty->vt().cursor_column(), 0);
  ExpectTerminalPutBack();
}

// Under TERM=xterm (8 colours by terminfo) COLORTERM=truecolor and --colors direct both
// give the exact VGA colours: the frame's blocks light grey, the text on blue.
TEST_F(TerminalPtyTest, DirectColourByColortermOrByOption) {
  for (const bool by_option : {false, true}) {
    SCOPED_TRACE(by_option ? "--colors direct" : "COLORTERM=truecolor");
    environment = {"TERM=xterm", "LANG=C.UTF-8", by_option ? "COLORTERM=" : "COLORTERM=truecolor"};
    std::vector<std::string> argv = {DISKINTRO_PATH, "--drive", dir.string()};
    if (by_option) argv.insert(argv.begin() + 1, {"--colors", "direct"});
    Start(argv);
    ASSERT_TRUE(FirstScreenShown()) << pty->vt().RowText(16);
    const testing::TerminalCell block = pty->vt().Cell(18, 0), text = pty->vt().Cell(8, 10);
    EXPECT_FALSE(block.background.indexed);
    EXPECT_EQ(block.background.rgb, 0xAAAAAAu);
    EXPECT_EQ(text.background.rgb, static_cast<uint32_t>(TerminalColour(1, ColourDepth::kDirect)));
    pty->Signal(SIGTERM);
    EXPECT_EQ(pty->WaitExit(5s), 128 + SIGTERM);
  }
}

size_t C1Bytes(const std::string& bytes) {
  return static_cast<size_t>(std::ranges::count_if(bytes, [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
  }));
}

// A terminal that is not UTF-8 under LANG=C (as xterm in its Latin-1 mode): asked, it
// answers so; the frames come from its line-drawing set (double lines as single ones), no
// byte from 80h to 9Fh (its C1 controls) is sent, and its answer never reaches the program
// as a key (the first screen stays until a key is typed).
TEST_F(TerminalPtyTest, ANonUtf8TerminalGetsLineDrawingAndNoC1Byte) {
  pty = std::make_unique<PseudoTerminal>(25, 80, false);
  tcgetattr(pty->program_fd(), &shell_modes);
  pty->Spawn({DISKINTRO_PATH, "--drive", dir.string()}, environment);
  ASSERT_TRUE(FirstScreenShown()) << pty->vt().RowText(16);
  pty->Pump(std::chrono::milliseconds(300));
  EXPECT_TRUE(Contains(pty->vt(), 16, "OR press any key")) << "the answer was taken as a key";
  EXPECT_TRUE(Contains(pty->vt(), 8, "Supplied by Lanternwick Press"));
  bool second = false;
  for (int attempt = 0; attempt < 20 && !second; ++attempt) {
    pty->Type("x");
    second = pty->PumpUntil(
        [](const VirtualTerminal& vt) {
          return vt.Cell(7, 0).glyph == U'\u251C' && vt.Cell(20, 77).glyph == U'\u2518';
        },
        300ms);
  }
  ASSERT_TRUE(second) << pty->vt().RowText(7) << "\n" << pty->vt().RowText(20);
  EXPECT_EQ(pty->vt().Cell(20, 0).glyph, U'\u2514');  // a double-line corner, single
  EXPECT_EQ(pty->vt().Cell(20, 1).glyph, U'\u2500');
  pty->Type(pty->vt().PressMouse(true, 12, 40) + pty->vt().PressMouse(false, 12, 40));
  EXPECT_EQ(pty->WaitExit(5s), 28);
  EXPECT_EQ(C1Bytes(pty->output()), 0u);
  ExpectTerminalPutBack();
}

// --charset forces either way: ascii sends nothing above 7Fh to a UTF-8 terminal under a
// UTF-8 locale, utf8 sends UTF-8 under LANG=C without asking.
TEST_F(TerminalPtyTest, TheCharsetOptionForcesEitherWay) {
  environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "COLORTERM="};
  Start({DISKINTRO_PATH, "--charset", "ascii", "--drive", dir.string()});
  ASSERT_TRUE(FirstScreenShown()) << pty->vt().RowText(16);
  pty->Signal(SIGTERM);
  EXPECT_EQ(pty->WaitExit(5s), 128 + SIGTERM);
  EXPECT_TRUE(std::ranges::none_of(pty->output(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  EXPECT_EQ(pty->output().find("\033[6n"), std::string::npos);

  environment = kEnvironment;
  Start({DISKINTRO_PATH, "--charset", "utf8", "--drive", dir.string()});
  ASSERT_TRUE(FirstScreenShown()) << pty->vt().RowText(16);
  ASSERT_TRUE(PressKeyForSecondScreen());
  pty->Signal(SIGTERM);
  EXPECT_EQ(pty->WaitExit(5s), 128 + SIGTERM);
  EXPECT_EQ(pty->output().find("\033[6n"), std::string::npos);
}

TEST_F(TerminalPtyTest, TooSmallTerminalShowsANoticeUntilItIsLargeEnough) {
  StartDiskintro(20, 70);
  ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) {
    return Contains(vt, 1, "needs 80 x 25, has 70 x 20");
  })) << pty->vt().RowText(1);
  pty->Resize(30, 100);
  ASSERT_TRUE(FirstScreenShown()) << pty->vt().RowText(0);
  EXPECT_TRUE(ShowsBlock(pty->vt(), 6, 0));
  EXPECT_EQ(pty->vt().Cell(6, 80).glyph, U' ');
  EXPECT_FALSE(Contains(pty->vt(), 1, "needs"));
}

// A signal from outside during a wait: the terminal goes back, the screen stays, the
// status is 128 + n.
TEST_F(TerminalPtyTest, TerminationSignalsRestoreTheTerminalAndExitWith128PlusN) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    StartDiskintro();
    ASSERT_TRUE(FirstScreenShown());
    pty->Signal(signal_number);
    EXPECT_EQ(pty->WaitExit(5s), 128 + signal_number);
    ExpectTerminalPutBack();
    EXPECT_TRUE(Contains(pty->vt(), 14, "To run any program"));
  }
}

TEST_F(TerminalPtyTest, HangupEndsTheRunWith129) {
  StartDiskintro();
  ASSERT_TRUE(FirstScreenShown());
  pty->HangUp();
  EXPECT_EQ(pty->WaitExit(5s), 128 + SIGHUP);
}

// A program busy between waits acts on the first signal at its next line.
TEST_F(TerminalPtyTest, OneSignalEndsABusyProgramWithTheTerminalPutBack) {
  StartScript("=A0,30\nNA5,5,busy\n:a\nBAa\nQUIT\n");
  ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) { return Contains(vt, 5, "busy"); }));
  pty->Signal(SIGTERM);
  EXPECT_EQ(pty->WaitExit(5s), 143);
  ExpectTerminalPutBack();
}

TEST_F(TerminalPtyTest, StopAndContinueGiveTheTerminalBackAndRedraw) {
  StartDiskintro(25, 80, true);
  ASSERT_TRUE(FirstScreenShown());
  pty->Signal(SIGTSTP);
  ASSERT_TRUE(pty->PumpUntil(
      [&](const VirtualTerminal& vt) {
        // The mouse-off bytes may still be on their way when the modes are back.
        termios modes{};
        tcgetattr(pty->program_fd(), &modes);
        return (modes.c_lflag & ICANON) != 0 && vt.mouse_mode() == VTERM_PROP_MOUSE_NONE;
      },
      3s))
      << "mouse mode " << pty->vt().mouse_mode();
  pty->vt().Feed("\033[H\033[2J");  // the shell's own screen meanwhile
  pty->Signal(SIGCONT);
  ASSERT_TRUE(FirstScreenShown());
  termios modes{};
  tcgetattr(pty->program_fd(), &modes);
  EXPECT_EQ(modes.c_lflag & ICANON, 0u);
  EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_CLICK);
  EXPECT_TRUE(PressKeyForSecondScreen());
}

// A file of every byte and of escape sequences, in the file viewer: every byte shows as
// its glyph (ESC as ←), and nothing of the file reaches the terminal as a control.
// Each wheel notch, as SGR 1006 (buttons 64 and 65) or X10 reports, scrolls the viewer one
// line and is never taken for the left button (which would leave it).
TEST_F(TerminalPtyTest, AWheelNotchScrollsTheViewerOneLine) {
  std::ofstream notes(dir / "NOTES.TXT", std::ios::binary);
  for (int line = 1; line <= 60; ++line) notes << "note line " << line << "\r\n";
  notes.close();
  StartScript("=A0,7\ngANOTES.TXT\nQUIT\n");
  auto top_is = [this](const std::string& text) {
    return pty->PumpUntil(
        [&text](const VirtualTerminal& vt) { return vt.RowText(0).starts_with(text + " "); }, 3s);
  };
  ASSERT_TRUE(top_is("note line 1")) << pty->vt().RowText(0);
  pty->Type("\033[<65;40;12M");
  ASSERT_TRUE(top_is("note line 2")) << pty->vt().RowText(0);
  pty->Type("\033[<65;40;12M\033[<65;40;12M");
  ASSERT_TRUE(top_is("note line 4")) << pty->vt().RowText(0);
  pty->Type("\033[M`IL");  // X10: button 64 (up), column 40, row 12
  ASSERT_TRUE(top_is("note line 3")) << pty->vt().RowText(0);
  pty->Type("\033[Ma)L");  // X10: button 65 (down), moved to column 8
  ASSERT_TRUE(top_is("note line 4")) << pty->vt().RowText(0);
  pty->Pump(200ms);
  EXPECT_TRUE(pty->vt().RowText(0).starts_with("note line 4 ")) << "one line a notch";
  EXPECT_FALSE(pty->WaitExit(100ms).has_value()) << "a notch was taken for a click";
  pty->Type(pty->vt().TypeKey(VTERM_KEY_ESCAPE));
  EXPECT_EQ(pty->WaitExit(5s), 0);
}

TEST_F(TerminalPtyTest, ViewerShowsEveryByteAsItsGlyphAndNoContentControl) {
  std::string text;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != 0x0D) text.push_back(static_cast<char>(byte));
    if (byte % 64 == 63) text += "\r";
  }
  text += "\033[2J\033[31m\033]0;title\007\033[?1049h\033c\r";
  std::ofstream(dir / "ALL.BIN", std::ios::binary) << text;
  StartScript("=A0,7\ngAALL.BIN\nQUIT\n");
  ASSERT_TRUE(
      pty->PumpUntil([](const VirtualTerminal& vt) { return vt.Cell(4, 0).glyph == U'\u2190'; }));
  std::string expected_rows[5];
  size_t row = 0;
  for (const char c : text) {
    if (c == '\r') {
      ++row;
      continue;
    }
    const CellLook look =
        ShownLook(LookOfCell(static_cast<uint8_t>(c), 0x07, 3, {}), ColourDepth::k256);
    std::string glyph;
    pc::AppendUtf8(glyph, look.glyph);
    expected_rows[row] += glyph;
  }
  for (size_t r = 0; r < 5; ++r) {
    EXPECT_EQ(pty->vt().RowText(static_cast<int>(r)).substr(0, expected_rows[r].size()),
              expected_rows[r])
        << "row " << r;
  }
  EXPECT_FALSE(pty->vt().alternate_screen());
  for (const auto& [control, count] : pty->vt().controls()) {
    EXPECT_TRUE(control == '\r' || control == '\n' || control == '\b' || control == '\t')
        << "control " << int{control} << " x" << count;
  }
  pty->Type(pty->vt().TypeKey(VTERM_KEY_ESCAPE));
  EXPECT_EQ(pty->WaitExit(5s), 0);
}

// DOS standard output goes to a redirected standard output, and to the screen otherwise
// (with the bell as a bell).
TEST_F(TerminalPtyTest, DosStandardOutputFollowsTheRedirection) {
  const std::filesystem::path out = dir / "stdout.txt";
  StartScript("@Hello from DOS\nQUIT\n", out.string());
  EXPECT_EQ(pty->WaitExit(5s), 0);
  EXPECT_EQ(ReadFile(out), "Hello from DOS\r\n");
  for (int row = 0; row < kScreenRows; ++row) {
    EXPECT_FALSE(Contains(pty->vt(), row, "Hello")) << row;
  }

  StartScript("@Hello\007 on screen\nQUIT\n");
  EXPECT_EQ(pty->WaitExit(5s), 0);
  EXPECT_TRUE(Contains(pty->vt(), 0, "Hello on screen"));
  EXPECT_GE(pty->vt().bells(), 1);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer, handed the crash, reports it and exits with 1, or aborts when its options
// say abort_on_error (as the project's test script sets them).
constexpr int kCrashStatus = 1;
constexpr int kCrashStatusAborted = 128 + SIGABRT;
#else
constexpr int kCrashStatus = 128 + SIGSEGV;
constexpr int kCrashStatusAborted = kCrashStatus;
#endif

// The ways out that no script takes still put the terminal back.
TEST_F(TerminalPtyTest, CrashesPutTheTerminalBack) {
  struct Case {
    const char* way;
    int status;
  };
  for (const Case c : {Case{"violation", 128 + SIGABRT}, Case{"terminate", 128 + SIGABRT},
                       Case{"segv", kCrashStatus}, Case{"end", 0}}) {
    SCOPED_TRACE(c.way);
    Start({DRIVER_PATH, c.way});
    ASSERT_TRUE(pty->PumpUntil(
        [](const VirtualTerminal& vt) { return Contains(vt, 10, "\u25B2\u25B2\u25B2"); }, 3s))
        << ::testing::PrintToString(pty->output());
    const std::optional<int> status = pty->WaitExit(5s);
    if (c.status == kCrashStatus) {
      EXPECT_TRUE(status == kCrashStatus || status == kCrashStatusAborted) << status.value_or(-1);
    } else {
      EXPECT_EQ(status, c.status);
    }
    ExpectTerminalPutBack();
  }
}

}  // namespace
}  // namespace hosts
