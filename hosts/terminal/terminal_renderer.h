// What the PC's text page looks like on a terminal, cell by cell: the glyph, the colours
// and the character attributes, the cursor, and the notice for a terminal that is too
// small. Pure functions of the screen, with no terminal I/O, so that any screen can be
// checked: no cell ever yields a control character.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/text_page.h"

namespace hosts {

// The page's shape, as the PC has it.
inline constexpr int kScreenRows = pc::kScreenRows;
inline constexpr int kScreenColumns = pc::kScreenColumns;
inline constexpr int kPageBytes = pc::kPageBytes;
inline constexpr uint8_t kMonochromeMode = 7;

struct CursorState {
  int row = 0, column = 0;
  int start_line = 6, end_line = 7;
  bool hidden = false;
  bool operator==(const CursorState&) const = default;
};

// The part of the PC the terminal shows: the active page, the video mode and the cursor.
// (The border colour has no place on a terminal and is not shown.)
struct ScreenSnapshot {
  std::array<uint8_t, kPageBytes> cells{};
  uint8_t mode = 3;
  CursorState cursor;
  bool operator==(const ScreenSnapshot&) const = default;
};

// Copies what the terminal shows out of the machine.
ScreenSnapshot TakeSnapshot(const pc::Machine& m);

struct RenderOptions {
  bool blink = false;  // attribute bit 7 blinks instead of brightening the background
};

// One cell as the terminal shows it. Colours are PC colour numbers (0 to 15).
struct CellLook {
  char32_t glyph = U' ';  // printable, one column wide; never a control character
  uint8_t foreground = 7;
  uint8_t background = 0;
  bool underline = false;
  bool blink = false;
  bool operator==(const CellLook&) const = default;
};

// The look of the cell holding `character` and `attribute` in video mode `mode`: code page
// 437 as Unicode (00h and FFh blank); in mode 7 the monochrome adapter's normal, intense,
// underlined, reverse, invisible and blinking cells.
CellLook LookOfCell(uint8_t character, uint8_t attribute, uint8_t mode,
                    const RenderOptions& options);

// True for C0 and C1 control characters and DEL, which must never reach the terminal as
// screen content.
bool IsControlCharacter(char32_t c);

enum class CursorShape { kUnderline, kBlock };

struct CursorLook {
  bool visible = false;
  int row = 0, column = 0;
  CursorShape shape = CursorShape::kUnderline;
  bool operator==(const CursorLook&) const = default;
};

// The terminal cursor for the PC's cursor in `mode`: hidden when the PC hides it or puts it
// off the page; a block when it covers more than half the character cell (or its start
// line lies below its end line, which the adapter shows as a large split mark).
CursorLook LookOfCursor(const CursorState& cursor, uint8_t mode);

// The lines shown instead of the page while the terminal is `columns` x `rows`, smaller
// than the page; each line at most `columns` long.
std::vector<std::string> TooSmallNotice(int columns, int rows);

}  // namespace hosts
