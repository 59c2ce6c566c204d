// What the PC's text page looks like on a terminal, cell by cell: the glyph, the colours
// and the character attributes, the cursor, and the notice for a terminal that is too
// small. Pure functions of the screen, with no terminal I/O, so that any screen can be
// checked: no cell ever yields a control character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/screen_snapshot.h"

namespace hosts {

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

// The look of the cell holding `character` and `attribute` in video mode `mode`: the
// adapter's look of the attribute (pc/display_adapter.h), the character as text (blank
// where the attribute hides it).
CellLook LookOfCell(uint8_t character, uint8_t attribute, int mode, const RenderOptions& options);
// The text of `character` where its attribute shows it: a control character, which must
// never reach a terminal, as a blank.
char32_t GlyphOf(uint8_t character);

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

// The terminal cursor for the PC's cursor in `mode`: hidden unless cursor.shown(); a block
// when it covers more than half the BIOS's character cell (or its start line lies below
// its end line, which the adapter shows as a large split mark).
CursorLook LookOfCursor(const CursorState& cursor, int mode);

// The lines shown instead of the page while the terminal is `columns` x `rows`, smaller
// than the page; each line at most `columns` long.
std::vector<std::string> TooSmallNotice(int columns, int rows);

}  // namespace hosts
