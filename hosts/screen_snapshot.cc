#include "hosts/screen_snapshot.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace hosts {

ScreenSnapshot TakeSnapshot(const pc::Machine& m) {
  ScreenSnapshot s;
  const std::span<const uint8_t> page = m.ActivePage();
  std::memcpy(s.cells.data(), page.data(), std::min(page.size(), s.cells.size()));
  s.mode = m.video_mode();
  s.page = m.active_page();
  const pc::Machine::Cursor c = m.cursor();
  s.cursor = {c.row, c.column, c.start_line, c.end_line, c.hidden};
  s.border = m.border();
  return s;
}

}  // namespace hosts
