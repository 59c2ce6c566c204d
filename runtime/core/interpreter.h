// The interpreter: start-up, the first-time steps, the line loop, and the dispatch of one
// line. A run never returns normally: the program ends through the exit path (DOS function
// 4Ch), which the PC reports by throwing pc::ProgramEnded; run.h catches it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/core/runtime_state.h"

namespace rt {

// Start-up, then the loop.
[[noreturn]] void RunInterpreter(RuntimeState& rt);

// The start-up alone: drives, memory, date, video, the DOS hook, the mouse, the handlers,
// the parameter list and the program's memory block.
void StartUp(RuntimeState& rt);

// The loop alone, from its first-time steps.
[[noreturn]] void RunLoop(RuntimeState& rt);

// Runs the expanded line in `rt.line` as the loop does: CommandLetter is its first byte,
// ArgCursor 1, and the handler of the letter is called. A letter outside '0' to 'p', an
// empty line and a letter whose module the program lacks have no handler: such a line does
// nothing, like the no-op command.
void DispatchLine(RuntimeState& rt);

// Puts `bytes` (cut at 255) as the expanded line, zero behind it, with ArgCursor behind its
// first byte and TextMode and RecolourMode cleared, as the loop leaves them before a
// dispatch: for running one command outside the loop (tests, fuzz targets, benchmarks).
void SetExpandedLine(RuntimeState& rt, std::span<const uint8_t> bytes);

// The 1-based number of the stored line that holds `position` (for traces and messages).
uint32_t LineNumberAt(const RuntimeState& rt, uint32_t position);

// The expanded line as it stands, its code page 437 bytes as UTF-8 (for messages).
std::string ExpandedLineText(const RuntimeState& rt);

}  // namespace rt
