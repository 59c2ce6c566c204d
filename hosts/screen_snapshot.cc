#include "hosts/screen_snapshot.h"

#include <cstring>
#include <span>

namespace hosts {

namespace {

// The page's bytes, copied once: made in place, never zeroed first.
std::array<uint8_t, kPageBytes> CopyOfPage(std::span<const uint8_t, kPageBytes> page) {
  std::array<uint8_t, kPageBytes> cells;
  std::memcpy(cells.data(), page.data(), page.size());
  return cells;
}

}  // namespace

ScreenSnapshot TakeSnapshot(const pc::Machine& m) {
  const pc::Machine::Cursor c = m.cursor();
  return ScreenSnapshot{
      .cells = CopyOfPage(m.ActivePage().first<kPageBytes>()),
      .mode = m.video_mode(),
      .page = m.active_page(),
      .cursor = {c.row, c.column, c.start_line, c.end_line, c.hidden},
      .border = m.border(),
  };
}

}  // namespace hosts
