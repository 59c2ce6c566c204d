// The shape of a PC text page: 25 rows of 80 cells, row after row, each cell a character
// byte followed by its attribute byte. Every piece of code that finds a cell in a page (the
// video BIOS, the runtime's screen view, the dumps) finds it here.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kCellBytes = 2;  // the character, then the attribute
inline constexpr int kRowBytes = kScreenColumns * kCellBytes;
inline constexpr int kPageBytes = kScreenRows * kRowBytes;  // 4000

// The offset in a page of cell (row, column): its character byte; the attribute follows.
// No check: the caller keeps (row, column) on the page (see OnPage).
constexpr uint32_t CellOffset(int row, int column) {
  return static_cast<uint32_t>(row * kRowBytes + column * kCellBytes);
}

// True when (row, column) is a cell of the page.
constexpr bool OnPage(int row, int column) {
  return row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns;
}

}  // namespace pc
