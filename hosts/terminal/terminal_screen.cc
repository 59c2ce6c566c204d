#include "hosts/terminal/terminal_screen.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hosts/terminal/terminal_signals.h"

namespace hosts {

namespace {

constexpr int kEscapeDelayMs = 25;
constexpr int kGreyOnBlack = 7;  // the colour pair combination curses' pair 0 can stand for
constexpr char kAnyMotionOn[] = "\033[?1003h";
constexpr char kAnyMotionOff[] = "\033[?1003l";
constexpr char kClickTrackingOff[] = "\033[?1000l";
// DECSCUSR shapes through terminfo's Ss: blinking, as the PC's cursor blinks.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

// A string capability of the terminal, or nullptr when it has none.
char* Capability(const char* name) {
  char* value = tigetstr(name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Capability text without its padding ("$<5>"): the host's own sequences are written
// straight to the terminal, and no terminal it drives needs delays.
std::string WithoutPadding(const char* text) {
  std::string out;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    const char* end = (p[0] == '$' && p[1] == '<') ? std::strchr(p, '>') : nullptr;
    if (end != nullptr) {
      p = end;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

// The VGA's perceived brightness, for terminals without colours.
int Luma(int pc_colour) {
  const uint32_t rgb = kVgaColours[static_cast<unsigned>(pc_colour) & 15u];
  return static_cast<int>(((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11);
}

}  // namespace

TerminalScreen::TerminalScreen(std::FILE* tty, const TerminalConfig& config)
    : tty_(tty), fd_(fileno(tty)), config_(config) {}

std::unique_ptr<TerminalScreen> TerminalScreen::Open(std::FILE* tty, const TerminalConfig& config,
                                                     std::string* error) {
  std::unique_ptr<TerminalScreen> screen(new TerminalScreen(tty, config));
  if (!screen->Start(error)) return nullptr;
  return screen;
}

bool TerminalScreen::Start(std::string* error) {
  if (tcgetattr(fd_, &shell_modes_) != 0) {
    *error = "the screen is not a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  const std::string name = term != nullptr ? term : "";
  screen_ = newterm(nullptr, tty_, tty_);
  if (screen_ == nullptr) {
    *error = "the terminal type '" + name + "' is not known to terminfo";
    closed_ = true;
    return false;
  }
  set_term(screen_);
  if (Capability("cup") == nullptr) {
    *error = "the terminal type '" + name + "' cannot place the cursor";
    endwin();
    delscreen(screen_);
    closed_ = true;
    return false;
  }
  TakeModes();
  doupdate();  // curses' own start goes out first; the host's sequences follow it
  DisableAlternateScreen();
  curs_set(0);
  if (own_any_motion_) Send(kAnyMotionOn);
  ArmRestore();
  return true;
}

void TerminalScreen::TakeModes() {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  // Whole frames go out even while keys arrive, so each key's effect is seen.
  typeahead(-1);
  set_escdelay(kEscapeDelayMs);
  TakeColours();
  if (config_.mouse) TakeMouse();
}

void TerminalScreen::TakeColours() {
  if (!has_colors() || start_color() != OK) return;
  depth_ = DepthForColours(COLORS);
  const int colours = depth_ == ColourDepth::kEight ? 8 : 16;
  const bool few = depth_ == ColourDepth::kEight || depth_ == ColourDepth::kSixteen;
  if (few && COLOR_PAIRS <= colours * colours) {
    // Too few pairs for every combination: pair 0 stands for grey on black.
    assume_default_colors(TerminalColour(7, depth_), TerminalColour(0, depth_));
    pair_zero_shared_ = true;
  } else {
    // Pair 0, which curses returns to after every update and uses beyond the page, keeps
    // the terminal's own colours.
    use_default_colors();
  }
}

// curses asks for motion reports (mode 1003) only where terminfo's XM says so, and the
// common entries enable click tracking alone; then the host switches 1003 on itself.
void TerminalScreen::TakeMouse() {
  mouseinterval(0);
  const mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | REPORT_MOUSE_POSITION;
  if (mousemask(wanted, nullptr) == 0) return;
  mouse_on_ = true;
  const char* xm = Capability("XM");
  own_any_motion_ = xm == nullptr || std::strstr(xm, "1003") == nullptr;
}

// curses switches to the alternate screen when it starts and back when it ends, which
// would take the program's last screen away. The switch has gone out with curses' start;
// it is undone at once, and both capabilities are emptied in curses' own copy so that
// neither endwin nor a resume switches again. The next update clears the normal screen.
void TerminalScreen::DisableAlternateScreen() {
  char* enter = Capability("smcup");
  char* leave = Capability("rmcup");
  if (leave != nullptr) {
    Send(WithoutPadding(leave));
    leave[0] = '\0';
  }
  if (enter != nullptr) enter[0] = '\0';
  clearok(curscr, TRUE);
}

// The host's own sequences are written straight to the terminal, always right after
// curses has sent all it had (putp would write to standard output, not to the terminal).
void TerminalScreen::Send(const std::string& bytes) {
  std::fflush(tty_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The bytes that undo what this screen set, for a restore that cannot use curses. The
// cursor goes to the last line, below the page on a large terminal.
void TerminalScreen::ArmRestore() {
  std::string bytes;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "Se"}) {
    if (const char* cap = Capability(name)) bytes += WithoutPadding(cap);
  }
  if (mouse_on_) {
    const char* xm = Capability("XM");
    bytes += xm != nullptr ? WithoutPadding(tiparm(xm, 0)) : kClickTrackingOff;
    if (own_any_motion_) bytes += kAnyMotionOff;
  }
  bytes += WithoutPadding(tiparm(Capability("cup"), std::max(LINES - 1, 0), 0));
  bytes += "\r\n";
  ArmEmergencyRestore(fd_, shell_modes_, bytes);
}

TerminalScreen::~TerminalScreen() {
  CursorState cursor;
  if (shown_) cursor = shown_->cursor;
  Close(cursor);
}

bool TerminalScreen::too_small() const { return LINES < kScreenRows || COLS < kScreenColumns; }

void TerminalScreen::Present(const ScreenSnapshot& snapshot) {
  if (closed_) return;
  if (too_small()) {
    if (!notice_shown_) DrawNotice();
    return;
  }
  if (!full_redraw_ && shown_ && *shown_ == snapshot) return;
  const bool all = full_redraw_ || !shown_ || shown_->mode != snapshot.mode;
  if (full_redraw_) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const size_t at = static_cast<size_t>(row * kScreenColumns + column) * 2;
      if (all || shown_->cells[at] != snapshot.cells[at] ||
          shown_->cells[at + 1] != snapshot.cells[at + 1]) {
        DrawCell(row, column, snapshot.cells[at], snapshot.cells[at + 1], snapshot.mode);
      }
    }
  }
  PlaceCursor(snapshot.cursor, snapshot.mode);
  shown_ = snapshot;
  full_redraw_ = false;
  notice_shown_ = false;
}

void TerminalScreen::DrawCell(int row, int column, uint8_t character, uint8_t attribute,
                              uint8_t mode) {
  const CellLook look = LookOfCell(character, attribute, mode, config_.render);
  const wchar_t text[2] = {static_cast<wchar_t>(look.glyph), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, AttributesFor(look), static_cast<short>(PairFor(look)), nullptr);
  mvwadd_wch(stdscr, row, column, &cell);
}

int TerminalScreen::PairFor(const CellLook& look) {
  if (depth_ == ColourDepth::kNone) return 0;
  const int colours = depth_ == ColourDepth::kEight ? 8 : 16;
  const int foreground = look.foreground % colours;
  const int background = look.background % colours;
  const int combination = foreground + colours * background;
  int pair = combination + 1;
  if (pair_zero_shared_) {
    pair = combination == kGreyOnBlack ? 0 : combination + (combination < kGreyOnBlack);
  }
  if (pair != 0 && !pairs_made_[static_cast<size_t>(pair)]) {
    init_extended_pair(pair, TerminalColour(foreground, depth_),
                       TerminalColour(background, depth_));
    pairs_made_.set(static_cast<size_t>(pair));
  }
  return pair;
}

// Where colours are few, bold brightens the foreground; without colours, reverse video
// shows a background lighter than the text.
unsigned TerminalScreen::AttributesFor(const CellLook& look) const {
  attr_t attributes = WA_NORMAL;
  if (look.underline) attributes |= WA_UNDERLINE;
  if (look.blink) attributes |= WA_BLINK;
  const bool bright = look.foreground >= 8;
  if (depth_ == ColourDepth::kEight && bright) attributes |= WA_BOLD;
  if (depth_ == ColourDepth::kNone) {
    if (Luma(look.background) > Luma(look.foreground)) {
      attributes |= WA_REVERSE;
    } else if (bright) {
      attributes |= WA_BOLD;
    }
  }
  return static_cast<unsigned>(attributes);
}

void TerminalScreen::DrawNotice() {
  werase(stdscr);
  clearok(curscr, TRUE);
  const std::vector<std::string> lines = TooSmallNotice(COLS, LINES);
  for (size_t i = 0; i < lines.size(); ++i) {
    mvwaddnstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), static_cast<int>(lines[i].size()));
  }
  SetCursorVisible(false);
  wnoutrefresh(stdscr);
  doupdate();
  notice_shown_ = true;
  full_redraw_ = true;
}

// The cursor is hidden before the frame goes out and shown after it, so it never shows
// at a stale place.
void TerminalScreen::PlaceCursor(const CursorState& cursor, uint8_t mode) {
  const CursorLook look = LookOfCursor(cursor, mode);
  if (!look.visible) SetCursorVisible(false);
  if (look.visible) wmove(stdscr, look.row, look.column);
  wnoutrefresh(stdscr);
  doupdate();
  if (look.visible) {
    SetCursorShape(look.shape);
    SetCursorVisible(true);
  }
}

void TerminalScreen::SetCursorVisible(bool visible) {
  if (visible == cursor_visible_) return;
  const bool has_shapes = Capability("Ss") != nullptr;
  const int mode = !visible ? 0 : (has_shapes || shape_ != CursorShape::kBlock) ? 1 : 2;
  curs_set(mode);
  cursor_visible_ = visible;
}

// DECSCUSR through terminfo's Ss where the terminal has it; else curses' "very visible"
// cursor stands for the block.
void TerminalScreen::SetCursorShape(CursorShape shape) {
  if (shape_ == shape) return;
  shape_ = shape;
  if (const char* ss = Capability("Ss")) {
    Send(WithoutPadding(
        tiparm(ss, shape == CursorShape::kBlock ? kBlinkingBlock : kBlinkingUnderline)));
  } else if (cursor_visible_) {
    curs_set(shape == CursorShape::kBlock ? 2 : 1);
  }
}

void TerminalScreen::Resize() {
  if (closed_) return;
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  full_redraw_ = true;
  notice_shown_ = false;
  ArmRestore();
}

// The motion reports stop before curses gives the terminal back, so that the shell does
// not echo a report that comes in between.
void TerminalScreen::Suspend() {
  if (closed_) return;
  Send(LeaveModes());
  endwin();
}

void TerminalScreen::Resume() {
  if (closed_) return;
  // The first update after endwin takes the terminal again: its modes, the keypad, the
  // mouse reports.
  clearok(curscr, TRUE);
  doupdate();
  if (own_any_motion_) Send(kAnyMotionOn);
  cursor_visible_ = false;
  curs_set(0);
  shape_.reset();
  full_redraw_ = true;
  notice_shown_ = false;
  Resize();
}

void TerminalScreen::Beep() {
  if (closed_) return;
  if (const char* bell = Capability("bel")) Send(WithoutPadding(bell));
}

// What curses does not undo itself: the motion reports and the cursor shape.
std::string TerminalScreen::LeaveModes() {
  std::string bytes;
  if (own_any_motion_) bytes += kAnyMotionOff;
  if (const char* se = Capability("Se")) bytes += WithoutPadding(se);
  shape_.reset();
  return bytes;
}

void TerminalScreen::Close(const CursorState& cursor) {
  if (closed_) return;
  closed_ = true;
  Send(LeaveModes());
  endwin();
  // Mouse reports still on their way would reach the shell as typed text.
  if (mouse_on_) tcflush(fd_, TCIFLUSH);
  const int row = std::clamp(cursor.row, 0, std::max(LINES - 1, 0));
  const int column = std::clamp(cursor.column, 0, std::max(COLS - 1, 0));
  Send(WithoutPadding(tiparm(Capability("cup"), row, column)));
  delscreen(screen_);
  DisarmEmergencyRestore();
}

}  // namespace hosts
