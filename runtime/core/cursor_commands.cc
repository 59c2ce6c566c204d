#include "runtime/core/cursor_commands.h"

#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/core/platform.h"

namespace rt {

void CursorCommand(RuntimeState& rt) {
  if (ReadSubLetter(rt) != kCursorPositionOnly) {
    const Argument size = ReadArgument(rt, 0, 0);
    if (size.given) rt.cursor_size = static_cast<uint8_t>(size.value & 7);
  }
  const platform::CursorPos at = platform::GetCursor(*rt.pc, rt.video_page);
  const Argument row = ReadArgument(rt, at.row, at.row);
  rt.var('F') = static_cast<uint8_t>(row.value);
  const Argument column = ReadArgument(rt, at.column, at.column);
  platform::SetCursor(*rt.pc, rt.video_page, static_cast<uint8_t>(rt.var('F')),
                      static_cast<uint8_t>(column.value));
  ShowCursor(rt);
}

// A sub-letter other than A or B is kept as it is (Ctrl-C then ends the program) and DOS
// receives letter - 'A' as the checking state, as the command always does.
void BreakModeCommand(RuntimeState& rt) {
  const uint8_t letter = ReadSubLetter(rt);
  rt.break_mode = letter;
  platform::SetBreakCheck(*rt.pc, static_cast<uint8_t>(letter - kBreakIgnored));
}

}  // namespace rt
