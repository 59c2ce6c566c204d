// The text page of ScreenSegment seen as cells: the character and attribute of cell
// (row, column), a run of cells along a row, a whole row. Every command that draws on the
// screen or reads it back finds its cells here; where a cell lies in the page is
// pc/text_page.h's business.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/text_page.h"
#include "runtime/core/core.h"

namespace rt {

// A left edge or column argument of FFh: centre the text, window or menu in the window.
inline constexpr uint8_t kCentred = 0xFF;

// Cell accessors over one text page. The view holds no state of its own, so it is cheap
// to make wherever a command needs it; none of its accessors checks that the cells lie on
// the page except RowCells.
class TextScreen {
 public:
  explicit TextScreen(std::span<uint8_t> page) : page_(page) {}

  std::span<uint8_t> Page() const { return page_; }
  uint8_t& Character(int row, int column) const { return page_[pc::CellOffset(row, column)]; }
  uint8_t& Attribute(int row, int column) const { return page_[pc::CellOffset(row, column) + 1]; }
  // `count` cells from (row, column) on, character and attribute byte of each in turn; a
  // run past the row's end goes on in the next row.
  std::span<uint8_t> Cells(int row, int column, int count) const {
    return page_.subspan(pc::CellOffset(row, column), static_cast<size_t>(count) * pc::kCellBytes);
  }
  std::span<uint8_t> Row(int row) const { return Cells(row, 0, pc::kScreenColumns); }
  // Up to `count` cells from (row, column) on, cut at the row's end; none when (row,
  // column) is off the page.
  std::span<uint8_t> RowCells(int row, int column, size_t count) const {
    if (!pc::OnPage(row, column)) return {};
    return Cells(row, column,
                 static_cast<int>(std::min<size_t>(count, pc::kScreenColumns - column)));
  }

 private:
  std::span<uint8_t> page_;
};

// The view of the runtime's text page (the one at ScreenSegment).
inline TextScreen ScreenView(RuntimeState& rt) { return TextScreen(Screen(rt)); }

// Cell `i` of a run of cells (as Cells returns): its character and its attribute byte.
inline uint8_t& CharacterAt(std::span<uint8_t> cells, size_t i) {
  return cells[i * pc::kCellBytes];
}
inline uint8_t& AttributeAt(std::span<uint8_t> cells, size_t i) {
  return cells[i * pc::kCellBytes + 1];
}

}  // namespace rt
