// What the PC's screen shows at one moment: the active text page's cells, the video mode,
// the page number, the cursor's place and shape, and the border colour. Taken from the
// machine in one place; the terminal's frames, the recordings, the text dumps, the
// pictures and the HTML pages are all drawn from it.
#pragma once

#include <array>
#include <cstdint>

#include "pc/display_adapter.h"
#include "pc/machine.h"
#include "pc/text_page.h"

namespace hosts {

// The page's shape and the modes, as the PC has them.
inline constexpr int kScreenRows = pc::kScreenRows;
inline constexpr int kScreenColumns = pc::kScreenColumns;
inline constexpr int kPageBytes = pc::kPageBytes;
using pc::kMonochromeMode;

// The cursor as the BIOS keeps it: its cell, and its shape as start and end lines of the
// BIOS's character cell (pc::CursorCellLines).
struct CursorState {
  int row = 0, column = 0;
  int start_line = 6, end_line = 7;
  bool hidden = false;
  // False when the PC hides it or puts it off the page.
  bool shown() const { return !hidden && pc::OnPage(row, column); }
  bool operator==(const CursorState&) const = default;
};

struct ScreenSnapshot {
  // The page as the PC holds it: character, attribute, ... (pc/text_page.h).
  std::array<uint8_t, kPageBytes> cells{};
  int mode = pc::kColourTextMode;
  int page = 0;
  CursorState cursor;
  int border = 0;  // a colour number; a terminal has no place for it
  bool operator==(const ScreenSnapshot&) const = default;

  uint8_t character(int row, int column) const { return cells[pc::CellOffset(row, column)]; }
  uint8_t attribute(int row, int column) const { return cells[pc::CellOffset(row, column) + 1]; }
};

// What `m` shows now.
ScreenSnapshot TakeSnapshot(const pc::Machine& m);

}  // namespace hosts
