// libFuzzer target: arbitrary screens through the renderer and curses onto a virtual
// terminal. The input is a page (4000 bytes), then the mode, the --blink choice and the
// cursor. Every cell must arrive as its glyph, and the stream must hold no control but
// the host's own cursor movements.
#include <unistd.h>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include "hosts/terminal_pty.h"
#include "hosts/terminal_renderer.h"
#include "hosts/terminal_screen.h"

namespace {

using hosts::testing::PseudoTerminal;

struct Rig {
  Rig() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    setenv("TERM", "xterm-256color", 1);
    tty = pty.OpenProgramSide();
    std::string error;
    screen = hosts::TerminalScreen::Open(tty, {}, &error);
    if (!screen) std::abort();
  }
  PseudoTerminal pty{25, 80};
  std::FILE* tty = nullptr;
  std::unique_ptr<hosts::TerminalScreen> screen;
};

uint8_t At(const uint8_t* data, size_t size, size_t i) { return i < size ? data[i] : 0; }

hosts::ScreenSnapshot SnapshotOf(const uint8_t* data, size_t size) {
  hosts::ScreenSnapshot page;
  for (size_t i = 0; i < page.cells.size(); ++i) page.cells[i] = At(data, size, i);
  const size_t tail = page.cells.size();
  page.mode = (At(data, size, tail) & 1) != 0 ? hosts::kMonochromeMode : 3;
  page.cursor.row = static_cast<int8_t>(At(data, size, tail + 2));
  page.cursor.column = At(data, size, tail + 3);
  page.cursor.start_line = At(data, size, tail + 4) & 0x1F;
  page.cursor.end_line = At(data, size, tail + 5) & 0x1F;
  page.cursor.hidden = (At(data, size, tail + 6) & 1) != 0;
  return page;
}

void CheckLooks(const hosts::ScreenSnapshot& page, const hosts::RenderOptions& options) {
  for (size_t i = 0; i < page.cells.size(); i += 2) {
    const hosts::CellLook look =
        hosts::LookOfCell(page.cells[i], page.cells[i + 1], page.mode, options);
    if (hosts::IsControlCharacter(look.glyph) || wcwidth(static_cast<wchar_t>(look.glyph)) != 1) {
      std::abort();
    }
  }
}

// What the terminal shows must be the page, glyph for glyph.
void CheckTerminal(Rig& rig, const hosts::ScreenSnapshot& page) {
  // A title change of our own marks the end of the frame in the stream.
  constexpr char kMarker[] = "\033]2;frame\007";
  if (write(rig.pty.program_fd(), kMarker, sizeof kMarker - 1) < 0) std::abort();
  std::string fed;
  for (int i = 0; fed.find(kMarker) == std::string::npos; ++i) {
    if (i > 5000) std::abort();  // the frame never arrived
    fed += rig.pty.Pump(std::chrono::milliseconds(1), std::chrono::milliseconds(100));
  }
  rig.pty.ForgetOutput();
  for (int row = 0; row < hosts::kScreenRows; ++row) {
    for (int column = 0; column < hosts::kScreenColumns; ++column) {
      const size_t at = static_cast<size_t>(row * hosts::kScreenColumns + column) * 2;
      const char32_t glyph =
          hosts::LookOfCell(page.cells[at], page.cells[at + 1], page.mode, {}).glyph;
      if (rig.pty.vt().Cell(row, column).glyph != glyph) std::abort();
    }
  }
  for (const auto& [control, count] : rig.pty.vt().controls()) {
    if (control != '\r' && control != '\n' && control != '\b' && control != '\t') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  const hosts::ScreenSnapshot page = SnapshotOf(data, size);
  const hosts::RenderOptions blink{(At(data, size, page.cells.size() + 1) & 1) != 0};
  CheckLooks(page, blink);
  hosts::LookOfCursor(page.cursor, page.mode);
  rig.screen->Present(page);
  CheckTerminal(rig, page);
  return 0;
}
