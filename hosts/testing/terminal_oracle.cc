/*
 * Checks a terminal's screen against a page by bringing both sides to one form, a Look, and
 * comparing cell by cell. The wanted side runs the page's bytes through the terminal layer's own
 * look, depth and pen functions; the shown side is read back from the virtual terminal. The
 * comparison thus tests what reached the terminal, while the choice of colours is taken from the
 * layer as given. The search goes row by row and stops at the first difference.
 */
#include "hosts/testing/terminal_oracle.h"

#include <cstdio>

#include "hosts/terminal/terminal_compose.h"

namespace hosts::testing {

namespace {

// Colours as the terminal takes them: a palette entry, 0xRRGGBB, or one of its own two.
constexpr int kDefaultBackground = -1, kDefaultForeground = -2;

// A cell's glyph, colours and attributes, from the page or from the terminal.
struct Look {
  char32_t glyph = U' ';
  int fg = kDefaultForeground, bg = kDefaultBackground;
  bool bold = false, underline = false, blink = false, reverse = false;

  // What a blank shows: its background, or its foreground where it is reversed.
  int Background() const { return reverse ? fg : bg; }
  // An underlined space still draws a line in the foreground colour, so it does not count as
  // blank.
  bool Blank() const { return glyph == U' ' && !underline; }
  bool operator==(const Look&) const = default;
};

// The caller passes a different `own` for each side, so a reversed default blank (-2) does not
// pass for a plain one (-1).
int Number(const TerminalColour& colour, int own) {
  if (colour.is_default) return own;
  return colour.indexed ? colour.index : static_cast<int>(colour.rgb);
}

Look Shown(const TerminalCell& cell) {
  return {cell.glyph,
          Number(cell.foreground, kDefaultForeground),
          Number(cell.background, kDefaultBackground),
          cell.bold,
          cell.underline,
          cell.blink,
          cell.reverse};
}

Look Wanted(uint8_t character, uint8_t attribute, int mode, const RenderOptions& options,
            ColourDepth depth) {
  const CellLook look = ShownLook(LookOfCell(character, attribute, mode, options), depth);
  const Pen pen = PenFor(look, depth);
  return {look.glyph,
          pen.fg == -1 ? kDefaultForeground : pen.fg,
          pen.bg == -1 ? kDefaultBackground : pen.bg,
          pen.bold,
          pen.underline,
          pen.blink,
          pen.reverse};
}

// Two blanks need only the same visible background: a space on bg 4 equals a reversed space with
// fg 4, whatever their other colours.
bool Same(const Look& shown, const Look& wanted) {
  if (wanted.Blank() && shown.Blank()) return shown.Background() == wanted.Background();
  return shown == wanted;
}

std::string Describe(const Look& look) {
  char glyph[16];
  std::snprintf(glyph, sizeof glyph, "U+%04X", static_cast<unsigned>(look.glyph));
  std::string text =
      std::string(glyph) + " fg " + std::to_string(look.fg) + " bg " + std::to_string(look.bg);
  if (look.bold) text += " bold";
  if (look.underline) text += " underline";
  if (look.blink) text += " blink";
  if (look.reverse) text += " reverse";
  return text;
}

}  // namespace

std::string WrongCell(const VirtualTerminal& vt, const ScreenSnapshot& page,
                      const RenderOptions& options, ColourDepth depth) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      // Two bytes a cell, character then attribute: with 80 columns, row 1, column 2 starts at (80
      // + 2) * 2 = 164.
      const size_t at = static_cast<size_t>(row * kScreenColumns + column) * 2;
      const Look wanted = Wanted(page.cells[at], page.cells[at + 1], page.mode, options, depth);
      const Look shown = Shown(vt.Cell(row, column));
      if (!Same(shown, wanted)) {
        return "cell " + std::to_string(row) + "," + std::to_string(column) + " shows " +
               Describe(shown) + " for " + Describe(wanted);
      }
    }
  }
  return "";
}

}  // namespace hosts::testing
