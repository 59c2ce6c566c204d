#include "runtime/drawing/frames.h"

#include <algorithm>
#include <array>
#include <span>

#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/core/text_screen.h"
#include "runtime/values/text.h"

namespace rt {
namespace {

using Text = std::span<const uint8_t>;

struct FrameSet {
  uint8_t top_left, top, top_right, side, inside, bottom_left, bottom, bottom_right;
};

// By style number: blank, single line, double line, shade.
constexpr std::array<FrameSet, 4> kFrameSets{{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xC4, 0xBF, 0xB3, 0x20, 0xC0, 0xC4, 0xD9},
    {0xC9, 0xCD, 0xBB, 0xBA, 0x20, 0xC8, 0xCD, 0xBC},
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
}};

constexpr uint8_t kStyleSetMask = 0x03;
constexpr uint8_t kStyleShadow = 0x04;
constexpr uint8_t kStyleMerge = 0x08;
constexpr uint8_t kShadowOn = 4;
constexpr uint8_t kLastColumnValue = kCentred - 1;  // the largest column that is not centred
constexpr uint8_t kUpperHalf = 0xDF;
constexpr uint8_t kLowerHalf = 0xDC;
constexpr uint8_t kFullBlock = 0xDB;
constexpr std::array<uint8_t, 1> kBlankFill{' '};

using RowBuffer = std::array<uint8_t, 256>;

// One row of a frame: R alone for width 1, L R for width 2, else L, w - 2 times M, R.
Text RowString(RowBuffer& buffer, uint8_t left, uint8_t middle, uint8_t right, int width) {
  if (width == 1) {
    buffer[0] = right;
  } else {
    buffer[0] = left;
    std::fill(buffer.begin() + 1, buffer.begin() + width - 1, middle);
    buffer[static_cast<size_t>(width - 1)] = right;
  }
  return Text(buffer).first(static_cast<size_t>(width));
}

// Hands one row to WriteText at window row `row` and variable C. Rows at or below the
// window's height are left out here already, so a tall frame never wraps DrawRow round.
void WriteRow(RuntimeState& rt, int row, Text text) {
  if (row >= rt.window_height || rt.services.text_writer == nullptr) return;
  rt.draw_row = Low(static_cast<unsigned>(row));
  rt.text_source = text;
  rt.services.text_writer(rt);
  rt.text_source = {};
}

void DrawRows(RuntimeState& rt, int top, int width, int height, const FrameSet& set) {
  RowBuffer buffer;
  WriteRow(rt, top, RowString(buffer, set.top_left, set.top, set.top_right, width));
  if (height == 1) return;
  const int bottom = top + height - 1;
  const Text middle = RowString(buffer, set.side, set.inside, set.side, width);
  for (int row = top + 1; row < bottom && row < rt.window_height; ++row) {
    WriteRow(rt, row, middle);
  }
  WriteRow(rt, bottom, RowString(buffer, set.bottom_left, set.bottom, set.bottom_right, width));
}

// A shadow cell at window row, column; cells outside the window (and so the screen) are
// left alone.
void PutShadowCell(RuntimeState& rt, int row, int column, uint8_t c, bool keep_background) {
  if (row >= rt.window_height || column >= rt.window_width) return;
  const int screen_row = rt.window_top + row;
  const int screen_column = rt.window_left + column;
  if (screen_row >= pc::kScreenRows || screen_column >= pc::kScreenColumns) return;
  const TextScreen screen = ScreenView(rt);
  const uint8_t shade = Low(rt.var('J') >> 4) & 0x0F;
  uint8_t& attribute = screen.Attribute(screen_row, screen_column);
  screen.Character(screen_row, screen_column) = c;
  attribute = keep_background ? static_cast<uint8_t>((attribute & 0xF0) | shade) : shade;
}

// Half a row down and one column right, in the background colour of variable J.
void DrawShadow(RuntimeState& rt, int top, int width, int height) {
  const int bottom = top + height - 1;
  if (bottom + 1 >= rt.window_height || width >= rt.window_width) return;
  const int left = rt.var('C') & 0xFF;
  for (int column = left + 1; column <= left + width; ++column) {
    PutShadowCell(rt, bottom + 1, column, kUpperHalf, true);
  }
  for (int row = bottom; row > top; --row) PutShadowCell(rt, row, left + width, kFullBlock, false);
  PutShadowCell(rt, top, left + width, kLowerHalf, true);
}

// A width or height of 0 draws nothing: the row builder and row counter have no meaning then.
void DrawFrame(RuntimeState& rt, int top, int width, unsigned height) {
  rt.current_height = Low(height);
  if (width > 0 && height > 0) {
    const int rows = static_cast<int>(std::min<unsigned>(height, 256));
    DrawRows(rt, top, width, rows, kFrameSets[rt.frame_style & kStyleSetMask]);
    if (rt.shadow_flag != 0) DrawShadow(rt, top, width, rows);
  }
  rt.draw_row = Low(rt.var('B'));
  rt.merge_lines &= static_cast<uint8_t>(~kMergeLinesBit);
}

// The style value only ever sets MergeLines: with sub-letter D it stays set whatever bit 3 is.
void ReadStyle(RuntimeState& rt) {
  const uint8_t style = Low(ReadArgument(rt, rt.frame_style, 1).value);
  rt.frame_style = style & kStyleSetMask;
  rt.shadow_flag = (style & kStyleShadow) != 0 ? kShadowOn : 0;
  if ((style & kStyleMerge) != 0) rt.merge_lines |= kMergeLinesBit;
}

void Recolour(RuntimeState& rt) {
  rt.recolour_mode = kRecolourOn;
  rt.recolour_selector = Low(ReadArgument(rt, rt.recolour_selector, 0).value);
  rt.shadow_flag = 0;
  rt.frame_style = 0;
  rt.merge_lines &= static_cast<uint8_t>(~kMergeLinesBit);
  DrawFrame(rt, rt.draw_row, rt.current_width, rt.draw_height);
}

// A column near the top of the byte range is held below FFh so that a step never turns
// into a centred one; such columns lie outside every window anyway.
uint8_t StepColumn(uint8_t column, int offset) {
  if (column == kCentred) return kCentred;
  return static_cast<uint8_t>(std::min(column + offset, int{kLastColumnValue}));
}

// Steps of widths 2, 4, ... (3, 5, ... for an odd width) up to the full frame, one per
// retrace on a colour adapter.
void Explode(RuntimeState& rt) {
  const int width = rt.current_width;
  const int height = rt.draw_height & 0xFF;
  const int row = rt.draw_row;
  const uint8_t column = Low(rt.var('C'));
  if (width < 2 || height < 2) return DrawFrame(rt, row, width, rt.draw_height);
  for (int k = width % 2 == 0 ? 2 : 3; k <= width; k += 2) {
    const ExplodingStep step = ExplodingStepAt(width, height, k);
    rt.current_width = step.width;
    rt.var('C') = StepColumn(column, step.column_offset);
    DrawFrame(rt, row + step.row_offset, step.width, step.height);
    if (rt.screen_segment >= pc::kColourTextSegment) platform::WaitRetrace(*rt.pc);
  }
}

// The text behind the fourth field: quoted up to the same quote (or the line's end), else
// the rest of the line; nothing becomes a single blank.
Text FillText(const RuntimeState& rt) {
  Text text = UpToNul(Text(rt.line).subspan(std::min<size_t>(rt.arg_cursor, rt.line.size())));
  if (!text.empty() && (text[0] == '"' || text[0] == '\'')) {
    const auto close = std::find(text.begin() + 1, text.end(), text[0]);
    text = text.subspan(1, static_cast<size_t>(close - text.begin()) - 1);
  }
  return text.empty() ? Text(kBlankFill) : text;
}

// The text flows on from row to row instead of starting again at each row.
void Fill(RuntimeState& rt) {
  const Text text = FillText(rt);
  const int width = rt.current_width;
  if (width == 0) return;
  RowBuffer buffer;
  size_t next = 0;
  for (unsigned i = 0; i < rt.draw_height && rt.draw_row < rt.window_height; ++i) {
    for (int column = 0; column < width; ++column) {
      buffer[static_cast<size_t>(column)] = text[next];
      next = (next + 1) % text.size();
    }
    WriteRow(rt, rt.draw_row, Text(buffer).first(static_cast<size_t>(width)));
    ++rt.draw_row;
  }
}

}  // namespace

ExplodingStep ExplodingStepAt(int full_width, int full_height, int k) {
  const int width = std::max(k, 2);
  const int height = std::max(2, full_height * k / full_width);
  return {Low(static_cast<unsigned>(width)), Low(static_cast<unsigned>(height)),
          (full_width - k) / 2, (full_height - height) / 2};
}

void FrameCommand(RuntimeState& rt) {
  const uint8_t sub = ReadSubLetter(rt);
  ReadPosition(rt);
  ReadSize(rt);
  if (sub == kFrameFill) return Fill(rt);
  if (sub == kFrameRecolour) return Recolour(rt);
  if (sub == kFrameLarger) {
    rt.draw_height = static_cast<uint16_t>(rt.draw_height + 2);
    rt.current_width = static_cast<uint8_t>(rt.current_width + 2);
  }
  if (sub == kFrameMerged) rt.merge_lines |= kMergeLinesBit;
  ReadStyle(rt);
  if (sub == kFrameExploding) return Explode(rt);
  DrawFrame(rt, rt.draw_row, rt.current_width, rt.draw_height);
}

void InstallFrameModule(ProgramAssembly& p) { p.commands.Set('5', FrameCommand); }

}  // namespace rt
