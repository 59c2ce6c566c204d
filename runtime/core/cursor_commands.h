// The cursor command '>' and the break-mode command 'W'.
#pragma once

#include <string_view>

#include "runtime/core/runtime_state.h"

namespace rt {

// '>' followed by this sub-letter reads no size; any other is followed by the size.
inline constexpr uint8_t kCursorPositionOnly = '2';
inline constexpr uint8_t kCursorSubLetters[] = {kCursorPositionOnly};
// 'W': Ctrl-C seen by DOS is ignored in kBreakIgnored and ends the program in kBreakEnds
// (and with any other letter).
inline constexpr uint8_t kBreakIgnored = 'A';
inline constexpr uint8_t kBreakEnds = 'B';

// '>': size (unless the sub-letter is '2'), row, column; then the cursor is shown.
void CursorCommand(RuntimeState& rt);
// 'W': the sub-letter becomes BreakMode; DOS Ctrl-Break checking becomes letter - 'A'.
void BreakModeCommand(RuntimeState& rt);
// The break modes: 'A' ignores Ctrl-C, 'B' ends the program on it. Another letter is kept as
// it is, and DOS gets a checking state it defines no meaning for.
inline constexpr std::string_view kBreakModes = "AB";

}  // namespace rt
