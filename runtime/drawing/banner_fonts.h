// Banner fonts: what a font number means, the lookup of a character among a font block's
// glyph records, and the laying of a glyph into the BannerWorkArea, from which the banner
// commands draw or scroll it.
//
// A font block is a length word (little-endian, the whole block), glyph records one after
// another and an optional terminator byte below 7Bh. A record is a key byte below 7Bh and
// its cell codes, bytes of 7Bh and above.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "runtime/core/runtime_state.h"

namespace rt {

using BannerWorkArea = std::array<std::array<uint8_t, kBannerAreaColumns>, kBannerAreaRows>;

// The cell codes of a glyph record. A code from kFirstCellCharacter up is a cell; a lower
// one is the row's last cell, less kRowEndOffset, and ends the row. Each kRowDown before
// the first cell starts the glyph one row lower.
inline constexpr uint8_t kFirstCellCode = 0x7B;  // keys lie below, cell codes from here up
inline constexpr uint8_t kFirstCellCharacter = 0xB0;
inline constexpr uint8_t kRowEndOffset = 0x35;
inline constexpr uint8_t kRowDown = 0xFE;

inline constexpr int kBaseFontCount = 5;
inline constexpr uint8_t kBlankCell = 0x20;

// Rows a banner of the base font occupies, and blank columns after every glyph.
struct BaseFontMetrics {
  uint8_t height;
  uint8_t spacing;
};
inline constexpr std::array<BaseFontMetrics, kBaseFontCount> kBaseFontMetrics = {{
    {3, 0},  // 1: half and full blocks with a built-in shadow
    {5, 0},  // 2: not part of any program
    {7, 0},  // 3: full blocks, capitals 5 rows and a shadow row, descenders in row 7
    {3, 1},  // 4: double-line box characters
    {6, 1},  // 5: not part of any program
}};
// Metrics of base font 1 to 5.
constexpr BaseFontMetrics MetricsOf(uint8_t base_font) { return kBaseFontMetrics[base_font - 1]; }

// How the cells of base fonts 4 and 5 are redrawn: as stored (double lines), or one of the
// three line sets.
enum class LineSet : uint8_t { kAsStored, kSingle, kDoubleVertical, kDoubleHorizontal };

// What a font number (1 to 14) draws: its base font, whether it draws in two colours on a
// colour screen, whether it takes the shadow attributes from variables I and J, and the
// line set.
struct FontStyle {
  uint8_t base_font;
  bool two_colour;
  bool sets_shadow_attributes;
  LineSet line_set;
};
// The style of a font number; 0 and numbers above 14 count as 3.
FontStyle StyleOfFontNumber(uint16_t font_number);

// A cell character after the line set (characters outside the eleven double-line ones stay).
uint8_t ApplyLineSet(LineSet set, uint8_t c);

// A base font ready to lay glyphs from.
struct BannerFont {
  std::span<const uint8_t> block;
  uint8_t spacing = 0;
  LineSet line_set = LineSet::kAsStored;
};

// The position of the first cell code of the glyph for `c`, or nothing when the block has
// none. Only keys are compared: the walk goes record by record, never among cell codes.
// Characters from 7Bh up have no glyph (the blocks hold no escaped records). A block whose
// length word exceeds its span is read only as far as the span goes.
std::optional<size_t> FindGlyph(std::span<const uint8_t> block, uint8_t c);

// Fills the work area with blanks.
void ClearWorkArea(BannerWorkArea& area);

// Lays `c` into the work area with its left column at `pen`; returns the new pen (width plus
// letter spacing, or 2 for a blank or a character without a glyph), or nothing when `c` is
// the end of the text (NUL). Lower-case letters fall back to capitals. Cells that would lie
// past the work area's 7 rows or 80 columns are cut; the width still counts them.
std::optional<int> LayCharacter(BannerWorkArea& area, const BannerFont& font, uint8_t c, int pen);

}  // namespace rt
