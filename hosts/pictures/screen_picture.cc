#include "hosts/pictures/screen_picture.h"

#include <algorithm>

#include "vga_font.h"

namespace hosts {

namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kIntenseBit = 0x08;
constexpr int kMonochromeMode = 7;
// The monochrome adapter underlines on the last scan line of the cell.
constexpr int kUnderlineLine = kGlyphHeight - 1;

using Look = PictureCellLook;

Look ColourLook(uint8_t attribute, const PictureOptions& options) {
  Look look;
  look.foreground = attribute & 0x0F;
  look.background = static_cast<uint8_t>(attribute >> 4);
  if (options.blink) look.background &= 0x07;
  return look;
}

// The monochrome adapter reads attributes by pattern: 00h (and 08h, 80h, 88h) shows
// nothing, 70h is reverse video, a foreground of 1 underlines, bit 3 brightens. Without
// blinking, bit 7 brightens a reverse cell's background.
Look MonochromeLook(uint8_t attribute, const PictureOptions& options) {
  Look look;
  const uint8_t pattern = attribute & 0x77;
  if (pattern == 0x00) {
    look.foreground = 0;
    look.glyph_shown = false;
  } else if (pattern == 0x70) {
    look.foreground = 0;
    look.background = (attribute & kBlinkBit) != 0 && !options.blink ? 15 : 7;
  } else {
    look.foreground = (attribute & kIntenseBit) != 0 ? 15 : 7;
    look.underline = (attribute & 0x07) == 0x01;
  }
  return look;
}

void DrawCell(ScreenPicture& picture, int row, int column, uint8_t character, const Look& look,
              uint16_t cursor_lines) {
  const std::array<uint16_t, 16>& glyph = pictures::kVgaFont[character];
  for (int y = 0; y < kGlyphHeight; ++y) {
    uint16_t bits = look.glyph_shown ? glyph[static_cast<size_t>(y)] : 0;
    if (look.underline && y == kUnderlineLine) bits = 0x1FF;
    if ((cursor_lines & (1u << y)) != 0) bits = 0x1FF;
    uint8_t* out = &picture.pixels[static_cast<size_t>((row * kGlyphHeight + y) * kPictureWidth +
                                                       column * kGlyphWidth)];
    for (int x = 0; x < kGlyphWidth; ++x) {
      out[x] = (bits & (0x100u >> x)) != 0 ? look.foreground : look.background;
    }
  }
}

}  // namespace

PictureCellLook LookOfPictureCell(uint8_t attribute, int mode, const PictureOptions& options) {
  return mode == kMonochromeMode ? MonochromeLook(attribute, options)
                                 : ColourLook(attribute, options);
}

uint16_t CursorScanLines(int start, int end, int mode) {
  const int cell_lines = mode == kMonochromeMode ? 14 : 8;
  // Line n of the BIOS's cell covers scan lines n * 16 / L up to (n + 1) * 16 / L.
  const auto span = [cell_lines](int first, int last) {
    uint16_t lines = 0;
    last = std::min(last, cell_lines - 1);
    for (int n = first; n <= last; ++n) {
      for (int y = n * kGlyphHeight / cell_lines; y < (n + 1) * kGlyphHeight / cell_lines; ++y) {
        lines = static_cast<uint16_t>(lines | (1u << y));
      }
    }
    return lines;
  };
  if (start <= end) return span(start, end);
  return static_cast<uint16_t>(span(0, end) | span(start, cell_lines - 1));
}

ScreenPicture DrawScreen(const ScreenDump& screen, const PictureOptions& options) {
  ScreenPicture picture;
  picture.pixels.resize(static_cast<size_t>(kPictureWidth * kPictureHeight));
  DrawScreenCells(screen, options, kWholeScreen, picture);
  return picture;
}

void DrawScreenCells(const ScreenDump& screen, const PictureOptions& options, const CellRect& rect,
                     ScreenPicture& picture) {
  const bool cursor_shown = !screen.cursor_hidden && screen.cursor_row >= 0 &&
                            screen.cursor_row < pc::kScreenRows && screen.cursor_column >= 0 &&
                            screen.cursor_column < pc::kScreenColumns;
  const uint16_t cursor_lines =
      cursor_shown ? CursorScanLines(screen.shape_start, screen.shape_end, screen.mode) : 0;
  const int bottom = std::min(rect.top + rect.rows, pc::kScreenRows);
  const int right = std::min(rect.left + rect.columns, pc::kScreenColumns);
  for (int row = std::max(rect.top, 0); row < bottom; ++row) {
    for (int column = std::max(rect.left, 0); column < right; ++column) {
      const size_t at = static_cast<size_t>(row * pc::kRowBytes + column * 2);
      const uint8_t attribute = screen.cells[at + 1];
      const Look look = LookOfPictureCell(attribute, screen.mode, options);
      const bool cursor_here = row == screen.cursor_row && column == screen.cursor_column;
      DrawCell(picture, row, column, screen.cells[at], look, cursor_here ? cursor_lines : 0);
    }
  }
}

}  // namespace hosts
