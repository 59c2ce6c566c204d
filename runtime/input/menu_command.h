// The selection menu 'K': a highlight bar over item texts already on the screen, moved by
// the arrow keys, the mouse, Home, End and the items' first characters, ending with the
// chosen item's number in ResultCode.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_state.h"

namespace rt {

// With this sub-letter F1 to F10 are ordinary keys (ignored); any other lets them end the
// menu.
inline constexpr uint8_t kMenuNoFunctionKeys = 'A';
inline constexpr uint8_t kMenuSubLetters[] = {kMenuNoFunctionKeys};

// 'K' sub-letter, then row, column (FFh centres), item width, rows, columns, time-out, bar
// trim and start item; each empty one takes its stored default. Leaves in ResultCode the
// item number (1 to rows x columns), 0 for Esc or a time-out, 101 to 110 for F1 to F10
// when the sub-letter is not 'A'. The screen is as before when it returns and the screen
// copy is freed. A menu reaching past the screen loses the rows, columns and cells that
// lie outside it (and never has more than 255 items); one whose first cell lies off the
// screen ends at once with 0. Ends the program with "Out of memory - task abandoned" when
// DOS refuses the screen copy.
void MenuCommand(RuntimeState& rt);

}  // namespace rt
