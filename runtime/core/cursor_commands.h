// The cursor command '>' and the break-mode command 'W'.
#pragma once

#include <string_view>

#include "runtime/core/runtime_state.h"

namespace rt {

// '>': size (unless the sub-letter is '2'), row, column; then the cursor is shown.
void CursorCommand(RuntimeState& rt);
// 'W': the sub-letter becomes BreakMode; DOS Ctrl-Break checking becomes letter - 'A'.
void BreakModeCommand(RuntimeState& rt);
// The break modes: 'A' ignores Ctrl-C, 'B' ends the program on it. Another letter is kept as
// it is, and DOS gets a checking state it defines no meaning for.
inline constexpr std::string_view kBreakModes = "AB";

}  // namespace rt
