#include "hosts/terminal/terminal_screen.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hosts/terminal/terminal_signals.h"

namespace hosts {

namespace {

// Motion reports with no button held (mode 1003), which no terminfo capability names:
// the PC's mouse pointer follows the terminal's.
constexpr char kAnyMotionOn[] = "\033[?1003h";
constexpr char kAnyMotionOff[] = "\033[?1003l";
// Click reports (mode 1000) on their own, after terminfo's string that names them with the
// SGR form in one set: a terminal that takes only the first mode of a set (libvterm's)
// still reports clicks.
constexpr char kClicksOn[] = "\033[?1000h";
// How long the terminal has to say which character set it takes; a local terminal answers
// in a few milliseconds, one over a slow link may take a while.
constexpr int kCharsetProbeMs = 400;

}  // namespace

bool RawMode::Enter(int fd, std::string* error) {
  if (!on_ && tcgetattr(fd, &shell_) != 0) {
    *error = "the screen is not a terminal";
    return false;
  }
  fd_ = fd;
  termios raw = shell_;
  // Every byte as typed, nothing echoed, no signal characters, output untranslated (a line
  // feed moves down only); reads return at once with what is there.
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  while (tcsetattr(fd, TCSADRAIN, &raw) != 0) {
    if (errno != EINTR) {
      *error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
      return false;
    }
  }
  on_ = true;
  return true;
}

void RawMode::Leave() {
  if (!on_) return;
  on_ = false;
  while (tcsetattr(fd_, TCSADRAIN, &shell_) != 0 && errno == EINTR) {
  }
}

TerminalScreen::TerminalScreen(std::FILE* tty, const TerminalConfig& config)
    : fd_(fileno(tty)), config_(config) {}

std::unique_ptr<TerminalScreen> TerminalScreen::Open(std::FILE* tty, const TerminalConfig& config,
                                                     std::string* error) {
  std::unique_ptr<TerminalScreen> screen(new TerminalScreen(tty, config));
  if (!screen->Start(error)) {
    screen->closed_ = true;
    return nullptr;
  }
  return screen;
}

bool TerminalScreen::Start(std::string* error) {
  termios probe{};
  if (tcgetattr(fd_, &probe) != 0) {
    *error = "the screen is not a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (!LoadTerminalCaps(term != nullptr ? term : "", caps_, *error)) return false;
  ComposerOptions options;
  options.render = config_.render;
  const char* colorterm = std::getenv("COLORTERM");
  options.depth = ChooseDepth(caps_, colorterm != nullptr ? colorterm : "", config_.depth);
  UseColourDepth(caps_, options.depth);
  mouse_on_ = config_.mouse && !caps_.mouse_on.empty();
  if (!raw_.Enter(fd_, error)) return false;
  ChooseCharset(options);
  composer_ = std::make_unique<FrameComposer>(caps_, options);
  Resize();
  pending_ = EnterModes();
  return true;
}

// The C library's own UTF-8 locale, by the name the environment gives for the character
// type (LC_ALL, then LC_CTYPE, then LANG): it comes with the C library, so it is UTF-8
// without loading it (which reads the alias file, maps 350 KB of tables and the converter
// cache: about 80 us and 90 KiB of a start).
namespace {
bool IsCUtf8Locale() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && *name != '\0') break;
  }
  return name != nullptr && (std::strcmp(name, "C.UTF-8") == 0 || std::strcmp(name, "C.utf8") == 0);
}
}  // namespace

// The locale decides, as for every terminal program; where its set is not UTF-8 the
// terminal is asked, since many a UTF-8 terminal runs under LANG=C.
void TerminalScreen::ChooseCharset(ComposerOptions& options) {
  if (config_.charset == CharsetChoice::kUtf8) return;
  if (config_.charset == CharsetChoice::kAuto && IsCUtf8Locale()) return;
  locale_t locale = nullptr;
  if (config_.charset == CharsetChoice::kAuto) {
    locale = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (locale == nullptr) locale = newlocale(LC_CTYPE_MASK, "C", nullptr);
    const bool utf8 = LocaleIsUtf8(locale) ||
                      AskTerminalForUtf8(fd_, kCharsetProbeMs, typed_ahead_).value_or(false);
    if (utf8) {
      if (locale != nullptr) freelocale(locale);
      return;
    }
  }
  options.charset = Charset::kNarrow;
  options.narrow = MakeNarrowCharset(caps_.acsc, locale);
  caps_.typed_upper.assign(options.narrow.typed_upper.begin(), options.narrow.typed_upper.end());
  if (locale != nullptr) freelocale(locale);
}

// The mouse reports clicks, and motion for the PC's push-to-move mouse. The keypad stays
// in the mode the shell had: the decoder knows the cursor keys in both of xterm's modes,
// and the keypad's digits stay digits.
std::string TerminalScreen::EnterModes() const {
  std::string bytes;
  if (mouse_on_) bytes += caps_.mouse_on + (config_.mouse_motion ? kAnyMotionOn : kClicksOn);
  if (composer_->options().charset == Charset::kNarrow) bytes += caps_.enacs;
  return bytes;
}

// The motion reports stop first, so that the shell does not echo a report that comes in
// between (also where only clicks were asked for: a terminal may send motion anyway).
std::string TerminalScreen::LeaveModes() const {
  std::string bytes;
  if (mouse_on_) bytes += std::string(kAnyMotionOff) + caps_.mouse_off;
  return bytes;
}

std::optional<char> TerminalScreen::suspend_character() const {
  const cc_t c = raw_.shell_modes().c_cc[VSUSP];
  if (c == _POSIX_VDISABLE) return std::nullopt;
  return static_cast<char>(c);
}

// The bytes that undo what this screen set, for a restore from the signal path, which
// cannot compose. The cursor goes to the last line, below the page on a large terminal.
void TerminalScreen::ArmRestore() {
  std::string bytes = LeaveModes();
  const int rows = std::max(composer_->rows(), 1);
  if (!caps_.csr.empty()) bytes += Param(caps_.csr, 0, rows - 1);
  if (composer_->options().charset == Charset::kNarrow) bytes += caps_.rmacs;
  bytes += caps_.sgr0 + caps_.se + caps_.cnorm;
  bytes += Param(caps_.cup, rows - 1, 0);
  bytes += "\r\n";
  ArmEmergencyRestore(fd_, raw_.shell_modes(), bytes);
}

TerminalScreen::~TerminalScreen() {
  if (closed_) return;
  Close(last_cursor_.value_or(CursorState{}));
}

void TerminalScreen::Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The frame's buffer, holding what was to go out with it; both buffers keep their room
// from frame to frame.
std::string& TerminalScreen::TakePending() {
  frame_.clear();
  frame_.swap(pending_);
  return frame_;
}

void TerminalScreen::Present(const ScreenSnapshot& snapshot) {
  if (closed_ || suspended_) return;
  std::string& frame = TakePending();
  composer_->Compose(snapshot, frame);
  if (!composer_->too_small()) last_cursor_ = snapshot.cursor;
  Send(frame);
}

void TerminalScreen::PresentLast(const ScreenSnapshot& snapshot) {
  if (closed_ || suspended_) return;
  if (!composer_->too_small()) return Present(snapshot);
  std::string& frame = TakePending();
  composer_->ComposeFitting(snapshot, frame);
  last_cursor_ = snapshot.cursor;
  Send(frame);
}

void TerminalScreen::Resize() {
  if (closed_) return;
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    composer_->SetSize(size.ws_row, size.ws_col);
  } else {
    composer_->SetSize(kScreenRows, kScreenColumns);
  }
  ArmRestore();
}

void TerminalScreen::Suspend() {
  if (closed_ || suspended_) return;
  const TtouHeld hold;
  std::string bytes = LeaveModes();
  CursorState bottom;
  bottom.row = composer_->rows() - 1;
  composer_->ComposeLeave(bottom, bytes);
  Send(bytes);
  raw_.Leave();
  DisarmEmergencyRestore();
  suspended_ = true;
}

bool TerminalScreen::Resume() {
  if (closed_) return false;
  if (!suspended_) Suspend();
  if (!WaitForForeground(fd_)) return false;
  std::string error;
  raw_.Enter(fd_, &error);
  suspended_ = false;
  composer_->Forget();
  pending_ = EnterModes();
  Resize();
  return true;
}

void TerminalScreen::Beep() {
  if (closed_ || suspended_) return;
  Send(caps_.bel);
}

void TerminalScreen::Close(const CursorState& cursor) {
  if (closed_) return;
  closed_ = true;
  if (suspended_) return DisarmEmergencyRestore();
  const TtouHeld hold;
  std::string bytes = LeaveModes();
  composer_->ComposeLeave(cursor, bytes);
  bytes += "\r\n";
  Send(bytes);
  // Mouse reports still on their way would reach the shell as typed text.
  if (mouse_on_) tcflush(fd_, TCIFLUSH);
  raw_.Leave();
  DisarmEmergencyRestore();
}

}  // namespace hosts
