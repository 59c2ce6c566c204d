#include "runtime/drawing/windows.h"

#include <algorithm>
#include <span>

#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/core/text_screen.h"

namespace rt {
namespace {

struct Rect {
  uint8_t left, top, width, height;
};

constexpr Rect kFullScreen{0, 0, pc::kScreenColumns, pc::kScreenRows};
constexpr uint8_t kMaxTop = pc::kScreenRows - 1;
constexpr uint8_t kMaxLeft = pc::kScreenColumns - 1;

// SavedWindow: link word, left, top, width, height, then the cells row by row.
constexpr uint32_t kLinkOffset = 0;
constexpr uint32_t kLeftOffset = 2;
constexpr uint32_t kTopOffset = 3;
constexpr uint32_t kWidthOffset = 4;
constexpr uint32_t kHeightOffset = 5;
constexpr uint32_t kHeadBytes = 6;

constexpr uint32_t CellBytes(int width, int height) {
  return static_cast<uint32_t>(width * height * pc::kCellBytes);
}
constexpr uint16_t BlockParagraphs(int width, int height) {
  return static_cast<uint16_t>((width * height + 12) / 8);
}
// (w * h + 12) div 8 paragraphs hold at least 2 * w * h + 10 bytes: the head always fits.
constexpr bool EveryBlockHoldsItsWindow() {
  for (int w = 1; w <= pc::kScreenColumns; ++w) {
    for (int h = 1; h <= pc::kScreenRows; ++h) {
      if (BlockParagraphs(w, h) * 16u < kHeadBytes + CellBytes(w, h)) return false;
    }
  }
  return true;
}
static_assert(EveryBlockHoldsItsWindow());

struct SavedWindow {
  uint16_t segment;
  uint16_t link;
  Rect rect;
  std::span<const uint8_t> cells;
};

// Keeps the window's corner and shortens it so that no cell lies outside the screen.
Rect ClipToScreen(Rect r) {
  r.left = std::min(r.left, kMaxLeft);
  r.top = std::min(r.top, kMaxTop);
  r.width = std::clamp<uint8_t>(r.width, 1, static_cast<uint8_t>(pc::kScreenColumns - r.left));
  r.height = std::clamp<uint8_t>(r.height, 1, static_cast<uint8_t>(pc::kScreenRows - r.top));
  return r;
}

std::span<uint8_t> BlockBytes(RuntimeState& rt, uint16_t segment, uint32_t length) {
  return rt.pc->Bytes(pc::Machine::Linear(segment, 0), length);
}

// The head is clipped again on reading, so even a damaged block never reaches outside the
// screen; for the blocks this command writes that changes nothing.
SavedWindow ReadSavedWindow(RuntimeState& rt, uint16_t segment) {
  const auto head = BlockBytes(rt, segment, kHeadBytes);
  const Rect rect =
      ClipToScreen({head[kLeftOffset], head[kTopOffset], head[kWidthOffset], head[kHeightOffset]});
  const auto block = BlockBytes(rt, segment, kHeadBytes + CellBytes(rect.width, rect.height));
  const uint16_t link = static_cast<uint16_t>(head[kLinkOffset] | (head[kLinkOffset + 1] << 8));
  return {segment, link, rect, block.subspan(kHeadBytes)};
}

void SetCurrentWindow(RuntimeState& rt, const Rect& r) {
  rt.window_left = r.left;
  rt.window_top = r.top;
  rt.window_width = r.width;
  rt.window_height = r.height;
  rt.window_origin = static_cast<uint16_t>(pc::CellOffset(r.top, r.left));
}

// Puts `count` saved cells of window row `row` back, from window column `column`.
void RestoreRun(RuntimeState& rt, const SavedWindow& w, int row, int column, int count) {
  if (count <= 0) return;
  const auto from =
      w.cells.subspan(CellBytes(w.rect.width, row) + CellBytes(column, 1), CellBytes(count, 1));
  std::copy(from.begin(), from.end(),
            ScreenView(rt).Cells(w.rect.top + row, w.rect.left + column, count).begin());
}

void RestoreAll(RuntimeState& rt, const SavedWindow& w) {
  for (int row = 0; row < w.rect.height; ++row) RestoreRun(rt, w, row, 0, w.rect.width);
}

void SaveCells(RuntimeState& rt, const Rect& r, std::span<uint8_t> cells) {
  const TextScreen screen = ScreenView(rt);
  for (int row = 0; row < r.height; ++row) {
    const auto from = screen.Cells(r.top + row, r.left, r.width);
    std::copy(from.begin(), from.end(), cells.begin() + CellBytes(r.width, row));
  }
}

// Reads top, left, width and height, each relative to the current window's own value.
Rect ReadWindowRect(RuntimeState& rt) {
  const uint8_t top = std::min(Low(ReadArgument(rt, rt.window_top, 0).value), kMaxTop);
  uint8_t left = Low(ReadArgument(rt, rt.window_left, kCentred).value);
  if (left != kCentred) left = std::min(left, kMaxLeft);
  const uint8_t default_width =
      static_cast<uint8_t>(left == kCentred ? pc::kScreenColumns : pc::kScreenColumns - left);
  uint8_t width = Low(ReadArgument(rt, rt.window_width, default_width).value);
  if (width == 0 || width > pc::kScreenColumns) width = pc::kScreenColumns;
  uint8_t height = Low(ReadArgument(rt, rt.window_height, pc::kScreenRows).value);
  if (height == 0 || height > pc::kScreenRows) height = pc::kScreenRows;
  if (left == kCentred) left = static_cast<uint8_t>((pc::kScreenColumns - width) / 2);
  return ClipToScreen({left, top, width, height});
}

// Saves the cells under `r` in a new SavedWindow block and makes it the newest one.
void PushSavedWindow(RuntimeState& rt, const Rect& r) {
  const uint16_t segment = AllocateBlock(rt, BlockParagraphs(r.width, r.height));
  const auto block = BlockBytes(rt, segment, kHeadBytes + CellBytes(r.width, r.height));
  block[kLinkOffset] = Low(rt.window_chain);
  block[kLinkOffset + 1] = Low(static_cast<uint16_t>(rt.window_chain >> 8));
  block[kLeftOffset] = r.left;
  block[kTopOffset] = r.top;
  block[kWidthOffset] = r.width;
  block[kHeightOffset] = r.height;
  SaveCells(rt, r, block.subspan(kHeadBytes));
  rt.window_chain = segment;
}

// The size also becomes the frames' current size, so that a frame with empty size fields
// covers the window.
void OpenWindow(RuntimeState& rt) {
  rt.var('B') = 0;
  const Rect r = ReadWindowRect(rt);
  SetCurrentWindow(rt, r);
  rt.current_width = r.width;
  rt.current_height = r.height;
  PushSavedWindow(rt, r);
}

// Frees the closed window's block and makes the enclosing window (or the screen) current.
void FinishClose(RuntimeState& rt, uint16_t segment) {
  FreeBlock(rt, segment);
  SetCurrentWindow(rt,
                   rt.window_chain == 0 ? kFullScreen : ReadSavedWindow(rt, rt.window_chain).rect);
}

void CloseWindows(RuntimeState& rt, bool put_back) {
  const uint8_t n = Low(ReadArgument(rt, 1, 1).value);
  const int count = n == 0 ? 256 : n;  // 0 closes every open window
  for (int i = 0; i < count && rt.window_chain != 0; ++i) {
    const SavedWindow w = ReadSavedWindow(rt, rt.window_chain);
    rt.window_chain = w.link;
    if (put_back) RestoreAll(rt, w);
    FinishClose(rt, w.segment);
  }
}

// One step of the shrinking close: the band still showing is columns W - d to d and the
// rows strictly between H - e and e.
void ShrinkStep(RuntimeState& rt, const SavedWindow& w, int d) {
  const int width = w.rect.width;
  const int height = w.rect.height;
  const int e = height * d / width;
  for (int row = 0; row < height; ++row) {
    if (row <= height - e || row >= e) {
      RestoreRun(rt, w, row, 0, width);
    } else {
      RestoreRun(rt, w, row, 0, width - d);
      RestoreRun(rt, w, row, d + 1, width - d - 1);
    }
  }
}

// A one-column window has no band to shrink (its steps would never end): it closes at once.
void ShrinkClose(RuntimeState& rt) {
  if (rt.window_chain == 0) return;
  const SavedWindow w = ReadSavedWindow(rt, rt.window_chain);
  rt.window_chain = w.link;
  if (w.rect.width < 2) {
    RestoreAll(rt, w);
  } else {
    for (int d = w.rect.width; d >= w.rect.width / 2; --d) {
      ShrinkStep(rt, w, d);
      if (rt.screen_segment >= pc::kColourTextSegment) platform::WaitRetrace(*rt.pc);
    }
  }
  FinishClose(rt, w.segment);
}

// Sub-digit 5: the rest of the line goes to the menu command as if the line began with 'K'.
void HandToMenu(RuntimeState& rt) {
  const Handler menu = rt.commands.Find('K');
  if (menu == nullptr) return;
  rt.command_letter = 'K';
  menu(rt);
}

}  // namespace

void WindowCommand(RuntimeState& rt) {
  switch (ReadSubLetter(rt)) {
    case kWindowClose:
      CloseWindows(rt, true);
      break;
    case kWindowForget:
      CloseWindows(rt, false);
      break;
    case kWindowShrink:
      ShrinkClose(rt);
      break;
    case kWindowMenu:
      HandToMenu(rt);
      break;
    case kWindowNothing:
    case 0:
      break;  // no operation of their own
    default:
      OpenWindow(rt);
      break;
  }
}

void InstallWindowModule(ProgramAssembly& p) { p.commands.Set('`', WindowCommand); }

}  // namespace rt
