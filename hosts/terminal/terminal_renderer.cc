/*
 * Turns character and attribute bytes, cursor state and terminal size into values a terminal can
 * show. Cells go through the adapter's attribute rules, then GlyphOf, which filters the converted
 * text, not the raw byte. Nothing here keeps state between calls.
 */
#include "hosts/terminal/terminal_renderer.h"

#include <algorithm>

#include "pc/display_adapter.h"

namespace hosts {

char32_t GlyphOf(uint8_t character) {
  const char32_t glyph = pc::TextOfCharacter(character);
  return IsControlCharacter(glyph) ? U' ' : glyph;
}

bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

CellLook LookOfCell(uint8_t character, uint8_t attribute, int mode, const RenderOptions& options) {
  const pc::AttributeLook shown = pc::LookOfAttribute(attribute, mode, options.blink);
  CellLook look;
  look.glyph = shown.glyph_shown ? GlyphOf(character) : U' ';
  look.foreground = shown.foreground;
  look.background = shown.background;
  look.underline = shown.underline;
  look.blink = shown.blink;
  return look;
}

CursorLook LookOfCursor(const CursorState& cursor, int mode) {
  CursorLook look;
  look.visible = cursor.shown();
  look.row = cursor.row;
  look.column = cursor.column;
  // Both end lines count, so 6 to 7 is 2 lines; doubling the count avoids rounding half of an odd
  // cell height.
  const int lines = cursor.end_line - cursor.start_line + 1;
  const bool large = cursor.start_line > cursor.end_line || lines * 2 > pc::CursorCellLines(mode);
  look.shape = large ? CursorShape::kBlock : CursorShape::kUnderline;
  return look;
}

std::vector<std::string> TooSmallNotice(int columns, int rows) {
  std::vector<std::string> lines = {
      "Terminal too small:",
      "needs " + std::to_string(kScreenColumns) + " x " + std::to_string(kScreenRows) + ", has " +
          std::to_string(columns) + " x " + std::to_string(rows),
  };
  // One row keeps only the first line; zero or fewer keep none.
  lines.resize(static_cast<size_t>(std::clamp(rows, 0, static_cast<int>(lines.size()))));
  // A negative width must become 0 before the cast, or it would turn huge and cut nothing.
  for (std::string& line : lines)
    line.resize(std::min(line.size(), static_cast<size_t>(std::max(columns, 0))));
  return lines;
}

}  // namespace hosts
