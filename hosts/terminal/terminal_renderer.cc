/*
 * Splits an attribute byte into colours and flags by one of two decoders, picked by the video
 * mode, after the character byte has become a printable glyph. TakeSnapshot does the only reading
 * of the machine; the other functions work from values passed in and keep nothing between calls,
 * so equal input gives equal looks.
 */
#include "hosts/terminal/terminal_renderer.h"

#include <algorithm>
#include <cstring>

#include "pc/cp437.h"

namespace hosts {

namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kIntenseBit = 0x08;

// 00h and FFh show as blanks; a plain space for FFh too, so text copied from the terminal
// holds no no-break spaces.
char32_t GlyphOf(uint8_t character) {
  if (character == 0x00 || character == 0xFF) return U' ';
  const char32_t glyph = pc::kCp437ToUnicode[character];
  // Checks the table's result too, so an entry that maps to a control character becomes a blank.
  return IsControlCharacter(glyph) ? U' ' : glyph;
}

CellLook ColourLook(uint8_t character, uint8_t attribute, const RenderOptions& options) {
  CellLook look;
  look.glyph = GlyphOf(character);
  look.foreground = attribute & 0x0F;
  look.background = static_cast<uint8_t>(attribute >> 4);
  // 9Eh gives foreground 14 on background 9; with blink set, bit 7 leaves the background, giving
  // 14 on 1, blinking.
  if (options.blink) {
    look.blink = (attribute & kBlinkBit) != 0;
    look.background &= 0x07;
  }
  return look;
}

// The monochrome adapter decodes its attributes by pattern, not by colour: 00h (and 08h,
// 80h, 88h) is invisible, 70h reverse video, a foreground of 1 underlines, bit 3 is
// intensity. Without --blink, bit 7 brightens only the reverse cell's background.
CellLook MonochromeLook(uint8_t character, uint8_t attribute, const RenderOptions& options) {
  CellLook look;
  look.glyph = GlyphOf(character);
  const bool bit7 = (attribute & kBlinkBit) != 0;
  // Drops bits 7 and 3, so F8h still matches 70h.
  const uint8_t pattern = attribute & 0x77;
  if (pattern == 0x00) {
    look.glyph = U' ';
    look.foreground = 0;
    // Returns before blink is set: an invisible cell with bit 7 stays still.
    return look;
  }
  if (pattern == 0x70) {
    look.foreground = 0;
    look.background = (bit7 && !options.blink) ? 15 : 7;
  } else {
    look.foreground = (attribute & kIntenseBit) != 0 ? 15 : 7;
    look.underline = (attribute & 0x07) == 0x01;
  }
  look.blink = bit7 && options.blink;
  return look;
}

int CellLines(uint8_t mode) { return mode == kMonochromeMode ? 14 : 8; }

}  // namespace

ScreenSnapshot TakeSnapshot(const pc::Machine& m) {
  ScreenSnapshot snapshot;
  const std::span<const uint8_t> page = m.ActivePage();
  // The smaller size bounds the copy on both sides; after a short page the remaining cells stay
  // zero.
  std::memcpy(snapshot.cells.data(), page.data(), std::min<size_t>(page.size(), kPageBytes));
  snapshot.mode = m.video_mode();
  const pc::Machine::Cursor cursor = m.cursor();
  snapshot.cursor = {cursor.row, cursor.column, cursor.start_line, cursor.end_line, cursor.hidden};
  return snapshot;
}

bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

CellLook LookOfCell(uint8_t character, uint8_t attribute, uint8_t mode,
                    const RenderOptions& options) {
  return mode == kMonochromeMode ? MonochromeLook(character, attribute, options)
                                 : ColourLook(character, attribute, options);
}

CursorLook LookOfCursor(const CursorState& cursor, uint8_t mode) {
  CursorLook look;
  const bool on_page = cursor.row >= 0 && cursor.row < kScreenRows && cursor.column >= 0 &&
                       cursor.column < kScreenColumns;
  look.visible = !cursor.hidden && on_page;
  look.row = cursor.row;
  look.column = cursor.column;
  // Both ends count. In an 8-line cell, 4-7 is 4 lines, exactly half, so an underline; 3-7 is 5
  // lines, so a block.
  const int lines = cursor.end_line - cursor.start_line + 1;
  // A start below the end needs its own test, as the count is then zero or negative: 7-2 gives -4.
  const bool large = cursor.start_line > cursor.end_line || lines * 2 > CellLines(mode);
  look.shape = large ? CursorShape::kBlock : CursorShape::kUnderline;
  return look;
}

std::vector<std::string> TooSmallNotice(int columns, int rows) {
  std::vector<std::string> lines = {
      "Terminal too small:",
      "needs " + std::to_string(kScreenColumns) + " x " + std::to_string(kScreenRows) + ", has " +
          std::to_string(columns) + " x " + std::to_string(rows),
  };
  // Clamping to the line count means this only shortens; negative rows count as 0.
  lines.resize(static_cast<size_t>(std::clamp(rows, 0, static_cast<int>(lines.size()))));
  for (std::string& line : lines)
    line.resize(std::min(line.size(), static_cast<size_t>(std::max(columns, 0))));
  return lines;
}

}  // namespace hosts
