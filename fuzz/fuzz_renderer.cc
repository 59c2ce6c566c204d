// The terminal renderer on arbitrary screens: the terminal layer drives a pseudo-terminal
// whose far end is a virtual terminal (libvterm). The input is a header of kHeaderBytes, then one
// page of 4000 bytes and, optionally, a second that is presented after it (so only its changes go
// out). Header: mode (bit 0: monochrome mode 7, else 3), cursor row, column, first and last
// scan line, flags (1 hidden cursor, 2 --blink, 4 and 8 the terminal's size: 80 x 25,
// 132 x 43, 1 x 1, 40 x 10), two spare bytes. The terminal type is xterm-256color, or
// $FUZZ_RENDERER_TERM.
// Promises checked for every frame: no byte of content reaches the terminal as a control
// character: outside escape sequences the stream holds only the controls that the
// terminal's own terminfo strings carry (CR, LF, BS and TAB for cursor movements; SI and
// SO on the Linux console, whose sgr0 ends in SI) and UTF-8 text without C1 controls; on a
// terminal large enough, every cell shows its glyph in its colours and attributes (a blank
// its background), and the cursor is where the PC shows it, or hidden.
#include <unistd.h>

#include <bitset>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/terminfo_controls.h"
#include "hosts/terminal/terminal_renderer.h"
#include "hosts/terminal/terminal_screen.h"
#include "hosts/testing/terminal_oracle.h"
#include "hosts/testing/terminal_pty.h"

namespace {

using fuzz::Bytes;
using hosts::testing::PseudoTerminal;

constexpr size_t kHeaderBytes = 8;
constexpr size_t kPage = hosts::kPageBytes;
// A title change of the fuzzer's own marks the end of a frame in the stream.
constexpr std::string_view kEndOfFrame = "\033]2;end of frame\007";

struct Size {
  int rows, columns;
};
constexpr Size kSizes[] = {{25, 80}, {43, 132}, {1, 1}, {10, 40}};

uint8_t At(Bytes b, size_t i) { return i < b.size() ? b[i] : 0; }

using Controls = std::bitset<32>;

// One terminal and the screen on it, kept from input to input while the --blink
// choice stays (changing it takes a new screen).
struct Rig {
  explicit Rig(bool blink) : pty(25, 80) {
    tty = pty.OpenProgramSide();
    hosts::TerminalConfig config;
    config.render.blink = blink;
    std::string error;
    screen = hosts::TerminalScreen::Open(tty, config, &error);
    if (!screen) fuzz::Fail("no terminal screen: " + error);
    controls = fuzz::TerminfoControls(std::getenv("TERM"));
    Frame();
  }
  ~Rig() {
    screen.reset();
    std::fclose(tty);
  }
  // The bytes that reached the terminal since the last call, up to the frame's end.
  std::string Frame() {
    if (write(pty.program_fd(), kEndOfFrame.data(), kEndOfFrame.size()) < 0) {
      fuzz::Fail("cannot write to the terminal");
    }
    std::string fed;
    for (int i = 0; fed.find(kEndOfFrame) == std::string::npos; ++i) {
      if (i > 5000) fuzz::Fail("a frame never arrived");
      fed += pty.Pump(std::chrono::milliseconds(1), std::chrono::milliseconds(100));
    }
    pty.ForgetOutput();
    return fed.substr(0, fed.find(kEndOfFrame));
  }
  void SetSize(Size size) {
    if (size.rows == rows && size.columns == columns) return;
    pty.Resize(size.rows, size.columns);
    screen->Resize();
    rows = size.rows;
    columns = size.columns;
  }

  PseudoTerminal pty;
  std::FILE* tty = nullptr;
  std::unique_ptr<hosts::TerminalScreen> screen;
  Controls controls;
  int rows = 25, columns = 80;
  bool blink = false;
};

Rig& TheRig(bool blink) {
  static std::unique_ptr<Rig> rig;
  if (!rig || rig->blink != blink) {
    rig.reset();
    rig = std::make_unique<Rig>(blink);
    rig->blink = blink;
  }
  return *rig;
}

void Setup() {
  static const bool done = [] {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) fuzz::Fail("no C.UTF-8 locale");
    const char* term = std::getenv("FUZZ_RENDERER_TERM");
    setenv("TERM", term != nullptr ? term : "xterm-256color", 1);
    unsetenv("COLORTERM");
    return true;
  }();
  (void)done;
}

// Skips an escape sequence starting at `i` (the ESC); returns the position behind it.
size_t SkipSequence(std::string_view s, size_t i) {
  if (i + 1 >= s.size()) fuzz::Fail("the stream ends inside an escape sequence");
  const char kind = s[i + 1];
  size_t p = i + 2;
  if (kind == '[') {  // CSI: parameters and intermediates, then a final byte
    while (p < s.size() && s[p] >= 0x20 && s[p] <= 0x3F) ++p;
    if (p >= s.size() || s[p] < 0x40 || s[p] > 0x7E) fuzz::Fail("a broken CSI sequence");
    return p + 1;
  }
  if (kind == ']' || kind == 'P') {  // OSC, DCS: up to BEL or ST
    while (p < s.size() && s[p] != '\a' &&
           !(s[p] == '\033' && p + 1 < s.size() && s[p + 1] == '\\'))
      ++p;
    if (p >= s.size()) fuzz::Fail("an unended string sequence");
    return s[p] == '\a' ? p + 1 : p + 2;
  }
  if (kind == '(' || kind == ')' || kind == '*' || kind == '+' || kind == '#') return p + 1;
  if (kind >= 0x30 && kind <= 0x7E) return p;  // a two-byte sequence (ESC 7, ESC =, ...)
  fuzz::Fail("an escape followed by byte " + std::to_string(static_cast<unsigned char>(kind)));
}

// One UTF-8 character at `i`; a C1 control or malformed text is a finding.
size_t SkipCharacter(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (length == 0 || i + length > s.size()) fuzz::Fail("malformed UTF-8 in the stream");
  char32_t c = length == 1 ? b : b & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) fuzz::Fail("malformed UTF-8 in the stream");
    c = (c << 6) | (next & 0x3F);
  }
  if (c >= 0x80 && c <= 0x9F) fuzz::Fail("a C1 control in the stream");
  return i + length;
}

void CheckStream(std::string_view s, const Controls& allowed) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0x1B) {
      i = SkipSequence(s, i);
    } else if (b < 0x20 && allowed.test(b)) {
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      fuzz::Fail("control byte " + std::to_string(b) + " outside the host's sequences");
    } else {
      i = SkipCharacter(s, i);
    }
  }
}

void CheckTerminal(Rig& rig, const hosts::ScreenSnapshot& page,
                   const hosts::RenderOptions& options) {
  const hosts::testing::VirtualTerminal& vt = rig.pty.vt();
  for (size_t at = 0; at < kPage; at += 2) {
    const hosts::CellLook look =
        hosts::ShownLook(hosts::LookOfCell(page.cells[at], page.cells[at + 1], page.mode, options),
                         rig.screen->depth());
    if (hosts::IsControlCharacter(look.glyph) || wcwidth(static_cast<wchar_t>(look.glyph)) != 1) {
      fuzz::Fail("a cell's glyph is a control or not one column wide");
    }
  }
  const std::string wrong = hosts::testing::WrongCell(vt, page, options, rig.screen->depth());
  if (!wrong.empty()) fuzz::Fail(wrong);
  const hosts::CursorLook cursor = hosts::LookOfCursor(page.cursor, page.mode);
  if (vt.cursor_visible() != cursor.visible) fuzz::Fail("the cursor's visibility is wrong");
  if (cursor.visible && (vt.cursor_row() != cursor.row || vt.cursor_column() != cursor.column)) {
    fuzz::Fail("the cursor is not where the PC shows it");
  }
}

hosts::ScreenSnapshot Snapshot(Bytes header, Bytes page) {
  hosts::ScreenSnapshot snapshot;
  for (size_t i = 0; i < kPage; ++i) snapshot.cells[i] = At(page, i);
  snapshot.mode = (At(header, 0) & 1) != 0 ? hosts::kMonochromeMode : 3;
  snapshot.cursor.row = At(header, 1);
  snapshot.cursor.column = At(header, 2);
  snapshot.cursor.start_line = At(header, 3) & 0x1F;
  snapshot.cursor.end_line = At(header, 4) & 0x1F;
  snapshot.cursor.hidden = (At(header, 5) & 1) != 0;
  return snapshot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  const Bytes input(data, size);
  const Bytes header = input.first(std::min(size, kHeaderBytes));
  const Bytes pages = size > kHeaderBytes ? input.subspan(kHeaderBytes) : Bytes{};
  const uint8_t flags = At(header, 5);
  const hosts::RenderOptions options{(flags & 2) != 0};
  Rig& rig = TheRig(options.blink);
  const Size terminal = kSizes[(flags >> 2) & 3];
  rig.SetSize(terminal);
  const bool shows_page =
      terminal.rows >= hosts::kScreenRows && terminal.columns >= hosts::kScreenColumns;
  for (size_t first = 0; first == 0 || first < pages.size(); first += kPage) {
    const hosts::ScreenSnapshot page =
        Snapshot(header, pages.subspan(std::min(first, pages.size())));
    rig.screen->Present(page);
    const std::string frame = rig.Frame();
    CheckStream(frame, rig.controls);
    if (shows_page) CheckTerminal(rig, page, options);
    if (first >= kPage) break;  // at most two pages
  }
  return 0;
}
