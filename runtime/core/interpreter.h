// A run of the interpreter: start-up, the first-time steps, the line loop. It never
// returns normally: the program ends through the exit path (DOS function 4Ch), which the
// PC reports by throwing pc::ProgramEnded.
#pragma once

#include "runtime/core/runtime_state.h"

namespace rt {

// Start-up, then the loop.
[[noreturn]] void RunInterpreter(RuntimeState& rt);

// The start-up alone: drives, memory, date, video, the DOS hook, the mouse, the handlers,
// the parameter list and the program's memory block.
void StartUp(RuntimeState& rt);

// The loop alone, from its first-time steps.
[[noreturn]] void RunLoop(RuntimeState& rt);

// The 1-based number of the stored line that holds `position` (for traces and messages).
uint32_t LineNumberAt(const RuntimeState& rt, uint32_t position);

}  // namespace rt
