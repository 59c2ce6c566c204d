// The banner font blocks built into the programs: base fonts 1, 3 and 4 (2 and 5 have no
// glyph data). Each block is a length word, the glyph records and, for 3 and 4, a
// terminator byte.
#pragma once

#include <cstdint>
#include <span>

namespace rt {

// Bits of the base fonts that have a block: 1, 3 and 4.
inline constexpr uint8_t kBuiltFontMask = 0x0D;

// The block of base font 1 to 5; empty for a base font without glyph data or out of range.
std::span<const uint8_t> BaseFontBlock(int base_font);

}  // namespace rt
