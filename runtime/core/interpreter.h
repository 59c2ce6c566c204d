// A run of the interpreter: start-up, the first-time steps, the line loop. It never
// returns normally: the program ends through the exit path (DOS function 4Ch), which the
// PC reports by throwing pc::ProgramEnded.
#pragma once

#include "runtime/core/runtime_state.h"

namespace rt {

[[noreturn]] void RunInterpreter(RuntimeState& rt);

}  // namespace rt
