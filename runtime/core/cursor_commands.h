// The cursor command '>' and the break-mode command 'W'.
#pragma once

#include "runtime/core/runtime_state.h"

namespace rt {

// '>': size (unless the sub-letter is '2'), row, column; then the cursor is shown.
void CursorCommand(RuntimeState& rt);
// 'W': the sub-letter becomes BreakMode; DOS Ctrl-Break checking becomes letter - 'A'.
void BreakModeCommand(RuntimeState& rt);

}  // namespace rt
