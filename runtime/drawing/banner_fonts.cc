/*
 * Turns a font number into a drawing style and lays characters, one per call, as cells in a
 * BannerWorkArea. LayCharacter finds the record with FindGlyph and hands the position of its first
 * cell code to LayGlyph; every cell then goes through PutCell, which substitutes characters before
 * it clips and stores. Nothing is remembered between calls, so a caller clears the area first and
 * passes each returned pen to the next call.
 */
#include "runtime/drawing/banner_fonts.h"

#include <algorithm>

namespace rt {
namespace {

constexpr uint8_t kSmallCircleSource = 0xC3;
constexpr uint8_t kSmallCircle = 0x09;
constexpr int kNoGlyphAdvance = 2;

// Indexed by font number. Entry 0 repeats entry 3 because it also serves every number past the end
// of the table.
constexpr std::array<FontStyle, 15> kFontStyles = {{
    {3, false, false, LineSet::kAsStored},         // 0 (as 3)
    {1, false, false, LineSet::kAsStored},         // 1
    {2, false, false, LineSet::kAsStored},         // 2
    {3, false, false, LineSet::kAsStored},         // 3
    {4, false, false, LineSet::kAsStored},         // 4
    {5, false, false, LineSet::kAsStored},         // 5
    {1, true, true, LineSet::kAsStored},           // 6
    {2, true, true, LineSet::kAsStored},           // 7
    {3, true, true, LineSet::kAsStored},           // 8
    {4, false, true, LineSet::kSingle},            // 9
    {5, false, true, LineSet::kSingle},            // 10
    {4, false, true, LineSet::kDoubleVertical},    // 11
    {5, false, true, LineSet::kDoubleVertical},    // 12
    {4, false, true, LineSet::kDoubleHorizontal},  // 13
    {5, false, true, LineSet::kDoubleHorizontal},  // 14
}};

// The eleven double-line characters as stored, and what each line set makes of them.
constexpr std::array<uint8_t, 11> kDoubleLines = {0xB9, 0xBA, 0xBB, 0xBC, 0xC8, 0xC9,
                                                  0xCA, 0xCB, 0xCC, 0xCD, 0xCE};
// Rows follow the LineSet values after kAsStored, columns follow kDoubleLines. 0xCD, at index 9,
// becomes 0xC4 in the first two sets and stays 0xCD in the third.
constexpr std::array<std::array<uint8_t, 11>, 3> kLineSets = {{
    {0xB4, 0xB3, 0xBF, 0xD9, 0xC0, 0xDA, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5},  // single lines
    {0xB6, 0xBA, 0xB7, 0xBD, 0xD3, 0xD6, 0xD0, 0xD2, 0xC7, 0xC4, 0xD7},  // double vertical
    {0xB5, 0xB3, 0xB8, 0xBE, 0xD4, 0xD5, 0xCF, 0xD1, 0xC6, 0xCD, 0xD8},  // double horizontal
}};

// End of the records: the length word, but never past the span.
size_t BlockEnd(std::span<const uint8_t> block) {
  // Without a length word the end is 0, which lies before the first record position, so lookups
  // stop at once.
  if (block.size() < 2) return 0;
  const size_t length = static_cast<size_t>(block[0] | (block[1] << 8));
  return std::min(length, block.size());
}

size_t NextKey(std::span<const uint8_t> block, size_t pos, size_t end) {
  while (pos < end && block[pos] >= kFirstCellCode) ++pos;
  return pos;
}

// Where laying stands inside one glyph.
struct Pen {
  int row = 0;
  int column = 0;
};

void PutCell(BannerWorkArea& area, const BannerFont& font, Pen at, uint8_t c) {
  // Must come before the line set: the single set turns 0xCC into 0xC3, and that result has to
  // stay a line character.
  if (c == kSmallCircleSource) c = kSmallCircle;
  c = ApplyLineSet(font.line_set, c);
  if (at.row < kBannerAreaRows && at.column < kBannerAreaColumns) {
    area[static_cast<size_t>(at.row)][static_cast<size_t>(at.column)] = c;
  }
}

// Lays the cell codes from `pos`; returns the glyph's width.
int LayGlyph(BannerWorkArea& area, const BannerFont& font, size_t pos, int left) {
  const size_t end = BlockEnd(font.block);
  Pen pen{0, left};
  for (; pos < end && font.block[pos] == kRowDown; ++pos) ++pen.row;
  int width = 0;
  for (; pos < end && font.block[pos] >= kFirstCellCode; ++pos) {
    const uint8_t code = font.block[pos];
    if (code >= kFirstCellCharacter) {
      PutCell(area, font, pen, code);
      ++pen.column;
      continue;
    }
    PutCell(area, font, pen, static_cast<uint8_t>(code + kRowEndOffset));
    // Width is taken only where a row ends, so a last row without a row-end code is drawn but not
    // counted.
    width = std::max(width, pen.column + 1 - left);
    pen = Pen{pen.row + 1, left};
  }
  // A glyph in which no row ended still advances the pen by one column.
  return std::max(width, 1);
}

}  // namespace

FontStyle StyleOfFontNumber(uint16_t font_number) {
  return kFontStyles[font_number < kFontStyles.size() ? font_number : 0];
}

uint8_t ApplyLineSet(LineSet set, uint8_t c) {
  if (set == LineSet::kAsStored) return c;
  const auto& replacements = kLineSets[static_cast<size_t>(set) - 1];
  for (size_t i = 0; i < kDoubleLines.size(); ++i) {
    if (kDoubleLines[i] == c) return replacements[i];
  }
  return c;
}

std::optional<size_t> FindGlyph(std::span<const uint8_t> block, uint8_t c) {
  if (c >= kFirstCellCode) return std::nullopt;
  const size_t end = BlockEnd(block);
  // A block cannot begin with cell codes; if one did, they belong to no record.
  for (size_t pos = NextKey(block, 2, end); pos < end;) {
    const size_t cells = pos + 1;
    // A key in the last byte has no cells behind it, so it is never compared with the character.
    if (cells == end) break;  // the terminator byte
    if (block[pos] == c) return cells;
    pos = NextKey(block, cells, end);
  }
  return std::nullopt;
}

void ClearWorkArea(BannerWorkArea& area) {
  for (auto& row : area) row.fill(kBlankCell);
}

std::optional<int> LayCharacter(BannerWorkArea& area, const BannerFont& font, uint8_t c, int pen) {
  if (c == 0) return std::nullopt;
  if (c == ' ') return pen + kNoGlyphAdvance;
  std::optional<size_t> glyph = FindGlyph(font.block, c);
  // Tried only after the exact key fails, so a font with its own lower case keeps it; 'a' (0x61)
  // becomes 'A' (0x41).
  if (!glyph && c >= 'a' && c <= 'z') glyph = FindGlyph(font.block, static_cast<uint8_t>(c - 32));
  if (!glyph) return pen + kNoGlyphAdvance;
  return pen + LayGlyph(area, font, *glyph, pen) + font.spacing;
}

}  // namespace rt
