/*
 * Drives a real TerminalScreen and TerminalInput over a pseudo-terminal whose far side is a
 * libvterm emulator, and checks what that emulator then holds. A test opens the screen under a
 * chosen TERM, builds an 80 x 25 page of character and attribute bytes, and presents it; Pump then
 * collects the bytes sent, and the test looks at cells, cursor and modes through vt(). Input goes
 * the other way: the emulator encodes a key or mouse action, the bytes are typed into the
 * pseudo-terminal, and the decoded events are compared. The mode sequences travel with the first
 * frame, so a test must show a page before it relies on them.
 */
#include "hosts/terminal/terminal_screen.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "hosts/terminal/terminal_input.h"
#include "hosts/testing/terminal_pty.h"

namespace hosts {
namespace {

using testing::PseudoTerminal;
using testing::TerminalCell;

// Calls `cell` for each position and stores its pair as the character byte, then the attribute
// byte. Row 12, column 40 is cell 12 * 80 + 40 = 1000, so its bytes are at 2000 and 2001.
ScreenSnapshot Page(const std::function<std::pair<uint8_t, uint8_t>(int, int)>& cell) {
  ScreenSnapshot page;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const auto [character, attribute] = cell(row, column);
      const size_t at = static_cast<size_t>(row * kScreenColumns + column) * 2;
      page.cells[at] = character;
      page.cells[at + 1] = attribute;
    }
  }
  // Hidden by default, so a test that is about the cursor has to set it.
  page.cursor.hidden = true;
  return page;
}

ScreenSnapshot Filled(uint8_t character, uint8_t attribute) {
  return Page([=](int, int) { return std::pair{character, attribute}; });
}

// Changes one cell in place, with the same layout as Page; row and column must lie inside the
// page.
void SetCell(ScreenSnapshot& page, int row, int column, uint8_t character, uint8_t attribute) {
  const size_t at = static_cast<size_t>(row * kScreenColumns + column) * 2;
  page.cells[at] = character;
  page.cells[at + 1] = attribute;
}

// Looks for the compiled entry under a directory named by the first letter, as in
// /usr/share/terminfo/x/xterm-direct, so `name` must not be empty. An entry kept elsewhere counts
// as absent.
bool HasTerminfo(const char* name) {
  for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    if (std::filesystem::exists(std::filesystem::path(dir) / std::string(1, name[0]) / name)) {
      return true;
    }
  }
  return false;
}

class TerminalScreenTest : public ::testing::Test {
 protected:
  // setlocale returns null when the system lacks C.UTF-8; the test then fails here instead of on
  // wrong glyphs later.
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  void TearDown() override { Close(); }

  // Starts a screen on a new pseudo-terminal. An earlier screen must be closed first, because
  // `pty` and `tty` are replaced before `screen` is. TERM has to be set before
  // TerminalScreen::Open, which goes by it.
  void Open(const char* term, int rows = 25, int columns = 80, TerminalConfig config = {}) {
    pty = std::make_unique<PseudoTerminal>(rows, columns);
    setenv("TERM", term, 1);
    unsetenv("COLORTERM");  // the depth is the entry's
    tty = pty->OpenProgramSide();
    // Read before the screen enters raw mode, so these are the modes that closing must bring back.
    tcgetattr(pty->program_fd(), &shell_modes);
    std::string error;
    screen = TerminalScreen::Open(tty, config, &error);
    ASSERT_TRUE(screen) << error;
  }
  // The screen goes first, since its destructor still writes to `tty`. Clearing `tty` lets
  // TearDown call this again after a test has closed by itself, without a second fclose.
  void Close() {
    screen.reset();
    if (tty != nullptr) std::fclose(tty);
    tty = nullptr;
  }
  // Presents `page` and returns the bytes the terminal got.
  std::string Show(const ScreenSnapshot& page) {
    // Pump follows the write, so the result includes this frame. After Open, the first result also
    // holds the sequences that set the modes.
    screen->Present(page);
    return pty->Pump();
  }
  TerminalCell At(int row, int column) { return pty->vt().Cell(row, column); }

  std::unique_ptr<PseudoTerminal> pty;
  std::FILE* tty = nullptr;
  termios shell_modes{};
  std::unique_ptr<TerminalScreen> screen;
};

// Every byte value in many attributes reaches the terminal as its glyph in its colours,
// and the stream carries no control character of the content: only the host's own
// movements and sequences the terminal knows.
TEST_F(TerminalScreenTest, DrawsEveryCellWithItsGlyphAndColoursAndNoContentControls) {
  Open("xterm-256color");
  const ScreenSnapshot page = Page([](int row, int column) {
    // The character is i modulo 256 and the attribute shifts by 37 with each run of 256 cells, so
    // a character comes back in other colours. Cell 300 gets character 44 and attribute 37 + 2100
    // = 2137, which is 0x59 in a byte.
    const int i = row * kScreenColumns + column;
    return std::pair{static_cast<uint8_t>(i), static_cast<uint8_t>(i / 256 * 37 + i * 7)};
  });
  Show(page);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const size_t at = static_cast<size_t>(row * kScreenColumns + column) * 2;
      // The expected look comes from the host's own functions, so this checks that the look
      // survives the trip to the terminal, not that the colour tables are right.
      const CellLook look =
          ShownLook(LookOfCell(page.cells[at], page.cells[at + 1], 3, {}), ColourDepth::k256);
      const TerminalCell cell = At(row, column);
      ASSERT_EQ(cell.glyph, look.glyph) << row << "," << column;
      ASSERT_EQ(cell.background.index, TerminalColour(look.background, ColourDepth::k256));
      if (cell.glyph == U' ') continue;  // a blank may be erased, without a foreground
      ASSERT_TRUE(cell.foreground.indexed);
      ASSERT_EQ(cell.foreground.index, TerminalColour(look.foreground, ColourDepth::k256));
    }
  }
  // The page contains the byte values below 32, so one sent raw, such as 7, would be counted here
  // as a control.
  for (const auto& [control, count] : pty->vt().controls()) {
    EXPECT_TRUE(control == '\r' || control == '\n' || control == '\b' || control == '\t')
        << "control " << int{control} << " x" << count;
  }
  for (const std::string& sequence : pty->vt().unrecognised()) {
    // The title-stack push and pop of the terminal's own start and end strings.
    EXPECT_TRUE(sequence == "CSI 22;0;0t" || sequence == "CSI 23;0;0t") << sequence;
  }
  EXPECT_FALSE(pty->vt().alternate_screen());
}

TEST_F(TerminalScreenTest, SendsOnlyWhatChanged) {
  Open("xterm-256color");
  ScreenSnapshot page = Filled('.', 0x1E);
  Show(page);
  // An unchanged page costs no bytes at all, not even a cursor movement.
  EXPECT_EQ(Show(page), "");
  // 0x1B is the escape character in a stream, but as page content it must arrive as the PC's left
  // arrow.
  SetCell(page, 12, 40, 0x1B, 0x1E);
  const std::string bytes = Show(page);
  // Room for a cursor movement, colours and the three-byte arrow, but not for a row of 80 cells
  // sent one by one.
  EXPECT_LE(bytes.size(), 64u) << ::testing::PrintToString(bytes);
  EXPECT_EQ(At(12, 40).glyph, U'\u2190');
  EXPECT_EQ(At(12, 41).glyph, U'.');
}

TEST_F(TerminalScreenTest, CursorGoesWhereAndAsThePcHasIt) {
  Open("xterm-256color");
  ScreenSnapshot page = Filled(' ', 0x07);
  page.cursor = {5, 10, 6, 7, false};
  Show(page);
  EXPECT_EQ(pty->vt().cursor_row(), 5);
  EXPECT_EQ(pty->vt().cursor_column(), 10);
  EXPECT_TRUE(pty->vt().cursor_visible());
  EXPECT_EQ(pty->vt().cursor_shape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  page.cursor = {24, 79, 0, 7, false};
  Show(page);
  EXPECT_EQ(pty->vt().cursor_row(), 24);
  EXPECT_EQ(pty->vt().cursor_column(), 79);
  EXPECT_EQ(pty->vt().cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  page.cursor.hidden = true;
  Show(page);
  EXPECT_FALSE(pty->vt().cursor_visible());
}

TEST_F(TerminalScreenTest, TooSmallTerminalShowsANoticeThenThePageWhenLargeEnough) {
  // Rows come first here, while the notice names columns first: 70 x 20.
  Open("xterm-256color", 20, 70);
  const ScreenSnapshot page = Filled('#', 0x1F);
  Show(page);
  EXPECT_EQ(pty->vt().RowText(0).substr(0, 19), "Terminal too small:");
  EXPECT_NE(pty->vt().RowText(1).find("needs 80 x 25, has 70 x 20"), std::string::npos);
  EXPECT_EQ(At(5, 5).glyph, U' ');
  EXPECT_FALSE(pty->vt().cursor_visible());

  pty->Resize(30, 100);
  // The pseudo-terminal must have its new size before this call, which takes the size over. No
  // signal handler is installed here, so the test makes the call itself.
  screen->Resize();
  // The same page again: it must be drawn in full, because the terminal was showing the notice.
  Show(page);
  EXPECT_EQ(At(0, 0).glyph, U'#');
  EXPECT_EQ(At(24, 79).glyph, U'#');
  EXPECT_EQ(At(0, 80).glyph, U' ');  // the page sits at the top left
  EXPECT_EQ(At(25, 0).glyph, U' ');
}

TEST_F(TerminalScreenTest, CloseLeavesTheScreenAndPutsTheTerminalBack) {
  Open("xterm-256color");
  ScreenSnapshot page = Filled('=', 0x17);
  // Hidden on purpose, so that the visible cursor after Close is Close's doing.
  page.cursor = {3, 0, 6, 7, true};
  Show(page);
  EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_CLICK);
  termios raw{};
  tcgetattr(pty->program_fd(), &raw);
  // With ICANON off, input arrives without waiting for a full line, which shows that raw mode is
  // on.
  EXPECT_EQ(raw.c_lflag & ICANON, 0u);

  // The fixture's Close destroys the screen later and so closes it a second time, which must do no
  // harm.
  screen->Close(page.cursor);
  pty->Pump();
  EXPECT_EQ(At(10, 10).glyph, U'=');
  EXPECT_EQ(pty->vt().cursor_row(), 4);  // the line below the cursor, for the prompt
  EXPECT_EQ(pty->vt().cursor_column(), 0);
  EXPECT_TRUE(pty->vt().cursor_visible());
  EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_FALSE(pty->vt().alternate_screen());
  termios after{};
  tcgetattr(pty->program_fd(), &after);
  EXPECT_EQ(after.c_lflag, shell_modes.c_lflag);
  EXPECT_EQ(after.c_iflag, shell_modes.c_iflag);
  EXPECT_EQ(after.c_oflag, shell_modes.c_oflag);
}

TEST_F(TerminalScreenTest, BeepRingsTheTerminalsBell) {
  Open("xterm-256color");
  Show(Filled(' ', 0x07));
  screen->Beep();
  pty->Pump();
  // Exactly one, so the frame before it rang no bell either.
  EXPECT_EQ(pty->vt().bells(), 1);
}

TEST_F(TerminalScreenTest, WithoutTheMouseNoReportsAreAskedFor) {
  TerminalConfig config;
  config.mouse = false;
  Open("xterm-256color", 25, 80, config);
  // Without a frame the modes would not have been sent, and the check below would pass whatever
  // the setting.
  Show(Filled(' ', 0x07));
  EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_NONE);
}

TEST_F(TerminalScreenTest, MonochromeAttributesAndBlink) {
  TerminalConfig config;
  config.render.blink = true;
  Open("xterm-256color", 25, 80, config);
  ScreenSnapshot page = Filled('m', 0x07);
  page.mode = kMonochromeMode;
  // In monochrome mode 0x01 means underline, 0x70 reverse, 0x0F bright, and 0x87 is normal text
  // with bit 7, the blink bit.
  SetCell(page, 0, 0, 'u', 0x01);
  SetCell(page, 0, 1, 'r', 0x70);
  SetCell(page, 0, 2, 'i', 0x0F);
  SetCell(page, 0, 3, 'b', 0x87);
  Show(page);
  EXPECT_TRUE(At(0, 0).underline);
  EXPECT_EQ(At(0, 1).foreground.index, 16);
  EXPECT_EQ(At(0, 1).background.index, 248);
  EXPECT_EQ(At(0, 2).foreground.index, 231);
  EXPECT_TRUE(At(0, 3).blink);
  EXPECT_FALSE(At(0, 4).blink);

  page.mode = 3;
  // With blinking on, bit 7 of 0x9E is blink and the background is the three bits below it: 1,
  // blue, shown as index 19 of the 256 colours.
  SetCell(page, 1, 0, 'c', 0x9E);
  Show(page);
  EXPECT_FALSE(At(0, 0).underline);  // the mode change redraws everything
  EXPECT_TRUE(At(1, 0).blink);
  EXPECT_EQ(At(1, 0).background.index, 19);
}

// A terminal type, the attribute that fills the page, and a check that gets one cell and the raw
// stream, for cases the emulator cannot judge.
struct DepthCase {
  const char* term;
  uint8_t attribute;
  std::function<void(const TerminalCell&, const std::string&)> check;
};

TEST_F(TerminalScreenTest, ColoursFollowWhatTheTerminalOffers) {
  const DepthCase kCases[] = {
      // libvterm misreads the empty colour space of "38:2::r:g:b", so the stream is read.
      {"xterm-direct", 0x16,
       [](const TerminalCell&, const std::string& bytes) {
         // Foreground 6, the PC's brown, goes out as red 170, green 85, blue 0.
         EXPECT_NE(bytes.find("38:2::170:85:0m"), std::string::npos);
         EXPECT_NE(bytes.find("48:2::0:1:170m"), std::string::npos);
       }},
      {"xterm-16color", 0x96,
       [](const TerminalCell& c, const std::string&) {
         // The PC keeps blue in bit 0 and red in bit 2, the terminal the reverse. So 6 (110)
         // becomes 3 (011), and background 9 (1001), bright because blinking is off, becomes 12
         // (1100).
         EXPECT_EQ(c.foreground.index, 3);
         EXPECT_EQ(c.background.index, 12);
       }},
      {"screen", 0x1E,
       [](const TerminalCell& c, const std::string&) {
         // Foreground 14 is bright brown; with eight colours it becomes 3 and its brightness turns
         // into bold.
         EXPECT_EQ(c.foreground.index, 3);
         EXPECT_TRUE(c.bold);
         EXPECT_EQ(c.background.index, 4);
       }},
      {"vt100", 0x70, [](const TerminalCell& c, const std::string&) { EXPECT_TRUE(c.reverse); }},
      {"vt100", 0x0F,
       [](const TerminalCell& c, const std::string&) {
         EXPECT_TRUE(c.bold);
         EXPECT_FALSE(c.reverse);
       }},
  };
  std::string missing;
  for (const DepthCase& c : kCases) {
    // An absent entry is noted and passed over, so the other terminals are still checked; the skip
    // at the end names what was left out.
    if (!HasTerminfo(c.term)) {
      missing += std::string(" ") + c.term;
      continue;
    }
    SCOPED_TRACE(c.term);
    Open(c.term);
    const std::string bytes = Show(Filled('x', c.attribute));
    c.check(At(3, 3), bytes);
    // Needed before the next Open, which replaces the pseudo-terminal this screen still writes to.
    Close();
  }
  if (!missing.empty()) GTEST_SKIP() << "no terminfo (package ncurses-term) for" << missing;
}

class TerminalInputTest : public TerminalScreenTest {
 protected:
  void SetUp() override {
    // The base sets the locale, which must be in place before the screen opens.
    TerminalScreenTest::SetUp();
    TerminalConfig motion;  // the PC's push-to-move mouse: motion reports too
    motion.mouse_motion = true;
    Open("xterm-256color", 25, 80, motion);
    Show(Filled(' ', 0x07));  // the terminal has the keypad and mouse modes now
    input = std::make_unique<TerminalInput>(pty->program_fd(), screen->caps());
  }
  // Types `bytes` and returns the events decoded from them. The poll waits up to 500 ms for the
  // first byte, and the short sleep lets the rest of a sequence arrive before the single read.
  std::deque<InputEvent> Read(const std::string& bytes) {
    pty->Type(bytes);
    pollfd fd{pty->program_fd(), POLLIN, 0};
    poll(&fd, 1, 500);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    input->ReadAvailable();
    // Leaves the queue empty, so events do not carry over into the next Read.
    return std::exchange(input->queue(), {});
  }
  std::unique_ptr<TerminalInput> input;
};

TEST_F(TerminalInputTest, KeysArriveAsBiosCodes) {
  testing::VirtualTerminal& vt = pty->vt();
  struct Case {
    std::string bytes;
    uint16_t key;
  };
  // A key is the scan code in the high byte and the character in the low one: 0x2267 is scan code
  // 0x22 with 'g' (0x67). Up has no character, hence 0x4800. The emulator encodes the keys by the
  // modes SetUp's frame gave it.
  const Case kCases[] = {
      {vt.TypeCharacter(U'g'), 0x2267},
      {vt.TypeCharacter(U'G'), 0x2247},
      {vt.TypeKey(VTERM_KEY_ENTER), 0x1C0D},
      {vt.TypeKey(VTERM_KEY_TAB), 0x0F09},
      {vt.TypeKey(VTERM_KEY_BACKSPACE), 0x0E08},
      {vt.TypeKey(VTERM_KEY_UP), 0x4800},
      {vt.TypeKey(VTERM_KEY_DOWN), 0x5000},
      {vt.TypeKey(VTERM_KEY_LEFT), 0x4B00},
      {vt.TypeKey(VTERM_KEY_RIGHT), 0x4D00},
      {vt.TypeKey(VTERM_KEY_HOME), 0x4700},
      {vt.TypeKey(VTERM_KEY_END), 0x4F00},
      {vt.TypeKey(VTERM_KEY_PAGEUP), 0x4900},
      {vt.TypeKey(VTERM_KEY_PAGEDOWN), 0x5100},
      {vt.TypeKey(VTERM_KEY_INS), 0x5200},
      {vt.TypeKey(VTERM_KEY_DEL), 0x5300},
      {vt.TypeKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1))), 0x3B00},
      {vt.TypeKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10))), 0x4400},
      {vt.TypeKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(12))), 0x8600},
      {vt.TypeCharacter(U'c', true), 0x2E03},
      {vt.TypeCharacter(U'\u00E9'), 0x0082},
      {vt.TypeKey(VTERM_KEY_ESCAPE), 0x011B},  // alone: recognised after the Esc delay
  };
  for (const Case& c : kCases) {
    // Compares the whole queue, so an extra event fails as well as a wrong one.
    EXPECT_EQ(Read(c.bytes), (std::deque<InputEvent>{KeyEvent(c.key)})) << c.bytes;
  }
}

TEST_F(TerminalInputTest, MouseReportsBecomeMovesAndTheLeftButton) {
  ASSERT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_MOVE);
  testing::VirtualTerminal& vt = pty->vt();
  EXPECT_TRUE(Read(vt.MoveMouse(10, 40)).empty());  // the starting cell
  // Moves are relative, horizontal first, at 8 units a cell: 5 columns give 40 and 2 rows give 16.
  EXPECT_EQ(Read(vt.MoveMouse(12, 45)), (std::deque<InputEvent>{MoveEvent(40, 16)}));
  EXPECT_EQ(Read(vt.PressMouse(true, 12, 45)), (std::deque<InputEvent>{ButtonEvent(true)}));
  EXPECT_EQ(Read(vt.PressMouse(false, 12, 45)), (std::deque<InputEvent>{ButtonEvent(false)}));
  // Both arrive in one read and must keep their order: one row up is -8, then the key 'x'.
  EXPECT_EQ(Read(vt.MoveMouse(11, 45) + vt.TypeCharacter(U'x')),
            (std::deque<InputEvent>{MoveEvent(0, -8), KeyEvent(0x2D78)}));
}

}  // namespace
}  // namespace hosts
