// The text screen as the VGA draws it: 80 x 25 cells of 9 x 16 pixels, 720 x 400, each
// pixel one of the 16 VGA colours. Colour cells show their attribute's colours (bit 7 a
// bright background, or with `blink` a blinking cell in its visible phase); mode 7 cells
// the monochrome adapter's normal, intense, underlined, reverse and invisible looks. The
// cursor is drawn where and as the PC shows it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/screen_dump.h"

namespace hosts {

inline constexpr int kGlyphWidth = 9;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kPictureWidth = 80 * kGlyphWidth;   // 720
inline constexpr int kPictureHeight = 25 * kGlyphHeight;  // 400

struct PictureOptions {
  bool blink = false;  // attribute bit 7 blinks instead of brightening the background
};

// Row after row of pixels, each a colour number 0 to 15 (kVgaColours).
struct ScreenPicture {
  std::vector<uint8_t> pixels;  // kPictureWidth * kPictureHeight
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * kPictureWidth + x)]; }
};

// How one cell shows: colour numbers 0 to 15, an underline on the cell's last scan line
// (mode 7), and whether the glyph shows at all (mode 7's invisible attributes).
struct PictureCellLook {
  uint8_t foreground = 7, background = 0;
  bool underline = false;
  bool glyph_shown = true;
};

// The look of a cell of attribute `attribute` in video mode `mode`.
PictureCellLook LookOfPictureCell(uint8_t attribute, int mode, const PictureOptions& options);

// The picture of `screen`.
ScreenPicture DrawScreen(const ScreenDump& screen, const PictureOptions& options);

// A block of cells: rows `top` to `top + rows - 1`, columns `left` to `left + columns - 1`.
struct CellRect {
  int top = 0, left = 0, rows = 0, columns = 0;
  bool empty() const { return rows <= 0 || columns <= 0; }
  bool operator==(const CellRect&) const = default;
};

inline constexpr CellRect kWholeScreen{0, 0, pc::kScreenRows, pc::kScreenColumns};

// Draws the cells of `rect` of `screen` into `picture` (kPictureWidth x kPictureHeight),
// leaving its other pixels as they are: a picture kept up to date by drawing only what
// changed is the picture DrawScreen gives.
void DrawScreenCells(const ScreenDump& screen, const PictureOptions& options, const CellRect& rect,
                     ScreenPicture& picture);

// The scan lines (bit n for line n of 16) that the cursor of shape `start`-`end` covers
// in video mode `mode`: the BIOS counts lines of an 8-line cell in colour modes and of a
// 14-line cell in mode 7; each of them covers its share of the VGA's 16. A start below
// the end is the split cursor, from the start to the bottom and from the top to the end.
uint16_t CursorScanLines(int start, int end, int mode);

}  // namespace hosts
