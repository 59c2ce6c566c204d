// How the PC's display adapter shows a text page: the look of a cell from its attribute
// byte, on the colour adapter and on the monochrome one; its 16 colours; the character
// cell of 9 x 16 pixels and the scan lines of it that the cursor covers. Every host that
// shows a screen (the terminal, the pictures, the recordings) takes its looks from here.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "pc/cp437.h"

namespace pc {

// The two text modes the video BIOS sets: 80 x 25 in colour, and the monochrome adapter.
inline constexpr uint8_t kColourTextMode = 3;
inline constexpr uint8_t kMonochromeMode = 7;

// The colours for attribute values 0 to 15, as 0xRRGGBB (6 is brown, AA5500h, not a dark
// yellow).
inline constexpr std::array<uint32_t, 16> kVgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The character cell as the adapter draws it, in pixels: the glyphs of its 9 x 16 font.
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
// The monochrome adapter's underline lies on the cell's last scan line.
inline constexpr int kUnderlineScanLine = kCellHeight - 1;

// How a cell's attribute shows.
struct AttributeLook {
  uint8_t foreground = 7, background = 0;  // colour numbers 0 to 15
  bool underline = false;                  // a line on kUnderlineScanLine
  bool blink = false;                      // the glyph blinks (only with `blink` below)
  bool glyph_shown = true;                 // false: the cell shows its background only
  bool operator==(const AttributeLook&) const = default;
};

// The look of `attribute` in video mode `mode`. Colour modes: the low nibble is the
// foreground, the high one the background, whose bit 7 either brightens it or, with
// `blink`, makes the cell blink. Mode 7 decodes by pattern instead: 00h (and 08h, 80h,
// 88h) shows nothing, 70h is reverse video, a foreground of 1 underlines, bit 3
// brightens; without `blink`, bit 7 brightens only the reverse cell's background.
[[gnu::always_inline]] constexpr AttributeLook LookOfAttribute(uint8_t attribute, int mode,
                                                               bool blink);

// The character byte of a cell as text: its code page 437 glyph, with FFh (a blank in the
// font, like 00h) as a plain space, so that text copied from a screen holds no no-break
// spaces.
inline char32_t TextOfCharacter(uint8_t character) {
  return character == 0xFF ? U' ' : kCp437ToUnicode[character];
}

// The cursor's shape as INT 10h function 01h takes it in CX: start line in CH, end line in
// CL. Bit 5 of the start line hides the cursor.
inline constexpr uint8_t kCursorHiddenBit = 0x20;
inline constexpr uint16_t kHiddenCursorShape = kCursorHiddenBit << 8;

// The lines of the cell that the BIOS counts the cursor's start and end lines in: 8 in the
// colour modes, 14 in mode 7.
constexpr int CursorCellLines(int mode) { return mode == kMonochromeMode ? 14 : 8; }

// The scan lines (bit n for line n of kCellHeight) that the cursor of shape `start`-`end`
// covers in video mode `mode`: each of the BIOS's CursorCellLines(mode) lines covers its
// share of the cell. A start below the end is the split cursor, from the start to the
// bottom and from the top to the end. Lines past the cell's last are dropped.
constexpr uint16_t CursorScanLines(int start, int end, int mode);

// --- How the rules are carried out: inline, as the terminal looks up its cells' looks at
// every frame.

namespace adapter_detail {

inline constexpr uint8_t kBlinkBit = 0x80;
inline constexpr uint8_t kIntenseBit = 0x08;
inline constexpr uint8_t kLightGrey = 7;
inline constexpr uint8_t kBrightWhite = 15;

[[gnu::always_inline]] constexpr AttributeLook ColourLook(uint8_t attribute, bool blink) {
  AttributeLook look;
  look.foreground = attribute & 0x0F;
  look.background = static_cast<uint8_t>(attribute >> 4);
  if (blink) {
    look.blink = (attribute & kBlinkBit) != 0;
    look.background &= 0x07;
  }
  return look;
}

constexpr AttributeLook MonochromeLook(uint8_t attribute, bool blink) {
  AttributeLook look;
  const bool bit7 = (attribute & kBlinkBit) != 0;
  const uint8_t pattern = attribute & 0x77;
  if (pattern == 0x00) {
    look.foreground = 0;
    look.glyph_shown = false;
    return look;
  }
  if (pattern == 0x70) {
    look.foreground = 0;
    look.background = bit7 && !blink ? kBrightWhite : kLightGrey;
  } else {
    look.foreground = (attribute & kIntenseBit) != 0 ? kBrightWhite : kLightGrey;
    look.underline = (attribute & 0x07) == 0x01;
  }
  look.blink = bit7 && blink;
  return look;
}

// Lines `first` to `last` of the BIOS's cell of `cell_lines`: line n covers scan lines
// n * 16 / cell_lines up to (n + 1) * 16 / cell_lines.
constexpr uint16_t ScanLines(int first, int last, int cell_lines) {
  uint16_t lines = 0;
  last = std::min(last, cell_lines - 1);
  for (int n = first; n <= last; ++n) {
    for (int y = n * kCellHeight / cell_lines; y < (n + 1) * kCellHeight / cell_lines; ++y) {
      lines = static_cast<uint16_t>(lines | (1u << y));
    }
  }
  return lines;
}

}  // namespace adapter_detail

[[gnu::always_inline]] constexpr AttributeLook LookOfAttribute(uint8_t attribute, int mode,
                                                               bool blink) {
  return mode == kMonochromeMode ? adapter_detail::MonochromeLook(attribute, blink)
                                 : adapter_detail::ColourLook(attribute, blink);
}

constexpr uint16_t CursorScanLines(int start, int end, int mode) {
  const int cell_lines = CursorCellLines(mode);
  if (start <= end) return adapter_detail::ScanLines(start, end, cell_lines);
  return static_cast<uint16_t>(adapter_detail::ScanLines(0, end, cell_lines) |
                               adapter_detail::ScanLines(start, cell_lines - 1, cell_lines));
}

}  // namespace pc
