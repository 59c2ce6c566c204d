// The text screen as the VGA draws it: 80 x 25 cells of 9 x 16 pixels, 720 x 400, each
// pixel one of the 16 VGA colours. Cells take the adapter's looks (pc/display_adapter.h):
// with `blink`, a blinking cell in its visible phase. The cursor is drawn where and as the
// PC shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/screen_snapshot.h"

namespace hosts {

inline constexpr int kPictureWidth = kScreenColumns * pc::kCellWidth;  // 720
inline constexpr int kPictureHeight = kScreenRows * pc::kCellHeight;   // 400

struct PictureOptions {
  bool blink = false;  // attribute bit 7 blinks instead of brightening the background
};

// Row after row of pixels, each a colour number 0 to 15 (pc::kVgaColours).
struct ScreenPicture {
  std::vector<uint8_t> pixels;  // kPictureWidth * kPictureHeight
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * kPictureWidth + x)]; }
};

// The picture of `screen`.
ScreenPicture DrawScreen(const ScreenSnapshot& screen, const PictureOptions& options);

// A block of cells: rows `top` to `top + rows - 1`, columns `left` to `left + columns - 1`.
struct CellRect {
  int top = 0, left = 0, rows = 0, columns = 0;
  bool empty() const { return rows <= 0 || columns <= 0; }
  bool operator==(const CellRect&) const = default;
};

inline constexpr CellRect kWholeScreen{0, 0, kScreenRows, kScreenColumns};

// Draws the cells of `rect` of `screen` into `picture` (kPictureWidth x kPictureHeight),
// leaving its other pixels as they are: a picture kept up to date by drawing only what
// changed is the picture DrawScreen gives.
void DrawScreenCells(const ScreenSnapshot& screen, const PictureOptions& options,
                     const CellRect& rect, ScreenPicture& picture);

// The scan lines (pc::CursorScanLines) of the cursor of `screen`; none when it is not shown.
uint16_t ShownCursorLines(const ScreenSnapshot& screen);

}  // namespace hosts
