/*
 * Turns a text cell's attribute byte into colours and flags, a character byte into text, and a
 * cursor shape into a mask of scan lines. The video mode picks the path: mode 7 decodes the
 * attribute by pattern, other modes by nibbles. Results depend on the arguments alone, so no order
 * of calls is needed.
 */
#include "pc/display_adapter.h"

#include <algorithm>

#include "pc/cp437.h"

namespace pc {

namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kIntenseBit = 0x08;
constexpr uint8_t kBrightWhite = 15;
constexpr uint8_t kLightGrey = 7;

AttributeLook ColourLook(uint8_t attribute, bool blink) {
  AttributeLook look;
  look.foreground = attribute & 0x0F;
  look.background = static_cast<uint8_t>(attribute >> 4);
  if (blink) {
    look.blink = (attribute & kBlinkBit) != 0;
    // With blink on, 9Eh gives foreground 14, background 1 and a blinking glyph; with it off the
    // background is 9.
    look.background &= 0x07;
  }
  return look;
}

AttributeLook MonochromeLook(uint8_t attribute, bool blink) {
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

}  // namespace

AttributeLook LookOfAttribute(uint8_t attribute, int mode, bool blink) {
  return mode == kMonochromeMode ? MonochromeLook(attribute, blink) : ColourLook(attribute, blink);
}

char32_t TextOfCharacter(uint8_t character) {
  return character == 0xFF ? U' ' : kCp437ToUnicode[character];
}

int CursorCellLines(int mode) { return mode == kMonochromeMode ? 14 : 8; }

uint16_t CursorScanLines(int start, int end, int mode) {
  const int cell_lines = CursorCellLines(mode);
  // Line n of the BIOS's cell covers scan lines n * 16 / L up to (n + 1) * 16 / L.
  const auto span = [cell_lines](int first, int last) {
    uint16_t lines = 0;
    last = std::min(last, cell_lines - 1);
    for (int n = first; n <= last; ++n) {
      for (int y = n * kCellHeight / cell_lines; y < (n + 1) * kCellHeight / cell_lines; ++y) {
        lines = static_cast<uint16_t>(lines | (1u << y));
      }
    }
    return lines;
  };
  if (start <= end) return span(start, end);
  return static_cast<uint16_t>(span(0, end) | span(start, cell_lines - 1));
}

}  // namespace pc
