// What the frame and banner commands use of the text module besides its ServiceVectors
// entries (WriteText, ReadTextArgument, LineCodeTable): the settings that switch WriteText
// into its other ways of drawing, the line-code table itself, and the two-colour
// translation of the banner codes, which the marquee applies to the cells it writes itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/core/runtime_state.h"
#include "runtime/core/script_bytes.h"  // the text tokens and the percent sign's stand-in

namespace rt {

// The text command's ways of drawing ('N' and its sub-letter): any other letter draws as
// kTextPlain does.
inline constexpr uint8_t kTextPlain = 'A';
inline constexpr uint8_t kTextTyped = 'B';        // a click and a timer tick per character
inline constexpr uint8_t kTextColourCodes = 'C';  // '1' and '2' recolour, nothing is drawn
inline constexpr uint8_t kTextSubLetters[] = {kTextPlain, kTextTyped, kTextColourCodes};

// MergeLines is this bit of `merge_lines`; while it is set WriteText joins line-drawing
// characters with those already on the screen.
inline constexpr uint8_t kMergeLinesBit = 0x08;

// `recolour_mode` while frames recolour; `recolour_selector` picks the cells that take
// variable I. A selector above kRecolourPrintable recolours no cell.
inline constexpr uint8_t kRecolourOn = 1;
enum RecolourSelector : uint8_t {
  kRecolourEvery = 0,      // every cell
  kRecolourFirst = 1,      // the first cell that does not hold a space; then the text ends
  kRecolourWord = 2,       // the first run of non-space cells; then the text ends
  kRecolourUpper = 3,      // 'A'..'Z'
  kRecolourLower = 4,      // 'a'..'z'
  kRecolourDigits = 5,     // '0'..'9'
  kRecolourPrintable = 6,  // 21h..FFh
};

// LineCodeTable: one code for each line-drawing character B3h..DAh. Bits 0-3 are the
// single arms up, right, down, left; a double arm adds 10h, 20h, 40h or 80h as well.
// D5h and D6h hold 25h and 44h, as the table has always been stored.
inline constexpr uint8_t kFirstLineCharacter = 0xB3;
inline constexpr size_t kLineCharacterCount = 40;
inline constexpr std::array<uint8_t, kLineCharacterCount> kLineCodeTable = {
    0x05, 0x0D, 0x8D, 0x5D, 0x4C, 0x8C, 0xDD, 0x55, 0xCC, 0x99,  // B3h..BCh
    0x19, 0x89, 0x0C, 0x03, 0x0B, 0x0E, 0x07, 0x0A, 0x0F, 0x27,  // BDh..C6h
    0x57, 0x33, 0x66, 0xBB, 0xEE, 0x77, 0xAA, 0xFF, 0xAB, 0x1B,  // C7h..D0h
    0xAE, 0x4E, 0x13, 0x23, 0x25, 0x44, 0x5F, 0xAF, 0x09, 0x06,  // D1h..DAh
};
using LineCodes = std::span<const uint8_t, kLineCharacterCount>;

constexpr bool IsLineCharacter(uint8_t c) {
  return c >= kFirstLineCharacter && c < kFirstLineCharacter + kLineCharacterCount;
}

// What merge mode leaves in a cell holding `existing` when `drawn` is written over it: the
// cell unchanged unless `drawn` is a line character; `drawn` over anything else; else the
// character whose code is the OR of both codes, or failing one, the one with the larger code.
uint8_t MergeLineCharacter(LineCodes codes, uint8_t drawn, uint8_t existing);

// A screen cell as WriteText stores it.
struct Cell {
  uint8_t character;
  uint8_t attribute;
};

// The half-cell codes of the banner fonts: what each shows in one colour and in two.
// Codes E4h to FEh all show as the last entry.
struct HalfCell {
  uint8_t plain;     // with variable I
  uint8_t shadowed;  // with ShadowAttrA, or ShadowAttrB where `attr_b`
  bool attr_b;
};
inline constexpr uint8_t kFirstHalfCell = 0xE0;
inline constexpr uint8_t kBlankGlyph = 0xFF;
inline constexpr std::array<HalfCell, 5> kHalfCells = {{
    {0x20, 0xDF, true},   // E0h
    {0xDC, 0xDC, false},  // E1h
    {0x20, 0xDC, true},   // E2h
    {0xDF, 0xDF, false},  // E3h
    {0x20, 0xFF, false},  // E4h..FEh
}};

// The translation that WriteText applies when TextMode is 0: the half-cell codes E0h..FEh
// become two-colour cells (ShadowAttrA / ShadowAttrB) on a colour screen with ShadowFlag
// set, plain cells in variable I otherwise; every other character is itself in variable I.
// Inline, as data: the marquee applies it to the cells it writes itself, and modules share
// no code but through the ServiceVectors.
inline Cell TranslateBannerCode(const RuntimeState& rt, uint8_t c) {
  const uint8_t attr = static_cast<uint8_t>(rt.var('I'));
  if (c < kFirstHalfCell || c == kBlankGlyph) return {c, attr};
  const size_t index = std::min<size_t>(c - kFirstHalfCell, kHalfCells.size() - 1);
  const HalfCell& half = kHalfCells[index];
  const bool two_colour = rt.shadow_flag != 0 && rt.screen_segment != pc::kMonoTextSegment;
  if (!two_colour) return {half.plain, attr};
  return {half.shadowed, half.attr_b ? rt.shadow_attr_b : rt.shadow_attr_a};
}

// ShadowAttrA: variable I's foreground on variable J's background.
constexpr uint8_t ShadowAttrAFor(uint8_t i, uint8_t j) {
  return static_cast<uint8_t>((i & 0x0F) | (j & 0xF0));
}
// ShadowAttrB: variable J's background colour as foreground, on variable I's background.
constexpr uint8_t ShadowAttrBFor(uint8_t i, uint8_t j) {
  return static_cast<uint8_t>((i & 0xF0) | (j >> 4));
}

}  // namespace rt
