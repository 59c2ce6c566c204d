/*
 * Draws text cells as colour numbers, one byte a pixel. DrawScreen makes a full-size picture and
 * has DrawScreenCells fill all of it; the latter can also redraw just a block of an existing
 * picture. For each cell the attribute, mode and blink option give a look, and DrawCell paints the
 * font's bits with it.
 */
#include "hosts/pictures/screen_picture.h"

#include <array>

#include "vga_font.h"

namespace hosts {

namespace {

// Nine set bits, 0x1FF: one scan line across the whole cell.
constexpr uint16_t kFullLine = (1u << pc::kCellWidth) - 1;

void DrawCell(ScreenPicture& picture, int row, int column, uint8_t character,
              const pc::AttributeLook& look, uint16_t cursor_lines) {
  const std::array<uint16_t, 16>& glyph = pictures::kVgaFont[character];
  for (int y = 0; y < pc::kCellHeight; ++y) {
    uint16_t bits = look.glyph_shown ? glyph[static_cast<size_t>(y)] : 0;
    if (look.underline && y == pc::kUnderlineScanLine) bits = kFullLine;
    // The cursor comes last and replaces the line, so it shows in the foreground colour even where
    // the glyph is hidden.
    if ((cursor_lines & (1u << y)) != 0) bits = kFullLine;
    // The first pixel of this line of the cell: row 1, column 2, y 0 starts at 16 * 720 + 18 =
    // 11538.
    uint8_t* out = &picture.pixels[static_cast<size_t>((row * pc::kCellHeight + y) * kPictureWidth +
                                                       column * pc::kCellWidth)];
    for (int x = 0; x < pc::kCellWidth; ++x) {
      // Bit 8 is the leftmost pixel and bit 0 the ninth.
      out[x] = (bits & (0x100u >> x)) != 0 ? look.foreground : look.background;
    }
  }
}

}  // namespace

uint16_t ShownCursorLines(const ScreenSnapshot& screen) {
  if (!screen.cursor.shown()) return 0;
  return pc::CursorScanLines(screen.cursor.start_line, screen.cursor.end_line, screen.mode);
}

ScreenPicture DrawScreen(const ScreenSnapshot& screen, const PictureOptions& options) {
  ScreenPicture picture;
  picture.pixels.resize(static_cast<size_t>(kPictureWidth * kPictureHeight));
  DrawScreenCells(screen, options, kWholeScreen, picture);
  return picture;
}

void DrawScreenCells(const ScreenSnapshot& screen, const PictureOptions& options,
                     const CellRect& rect, ScreenPicture& picture) {
  const uint16_t cursor_lines = ShownCursorLines(screen);
  // The block is cut to the screen on all four sides, so one that is partly or wholly outside
  // draws only the cells that exist.
  const int bottom = std::min(rect.top + rect.rows, kScreenRows);
  const int right = std::min(rect.left + rect.columns, kScreenColumns);
  for (int row = std::max(rect.top, 0); row < bottom; ++row) {
    for (int column = std::max(rect.left, 0); column < right; ++column) {
      const pc::AttributeLook look =
          pc::LookOfAttribute(screen.attribute(row, column), screen.mode, options.blink);
      const bool cursor_here = row == screen.cursor.row && column == screen.cursor.column;
      DrawCell(picture, row, column, screen.character(row, column), look,
               cursor_here ? cursor_lines : 0);
    }
  }
}

}  // namespace hosts
