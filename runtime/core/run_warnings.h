// Run-time warnings: what a script does that the program passes over in silence (a jump to
// a missing label, a file that does not open, text cut at the window's edge, a letter with
// no command, a fatal message), told to whoever asked for them while the run goes on. They
// change nothing of the run. Nothing is told, and nothing is spent on them, while
// RuntimeState::warnings is null: every place that can tell one tests that pointer first
// and only then builds its message.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rt {

struct RuntimeState;

struct RunWarnings {
  // Called with the state of the run, the 1-based column in the current line that the
  // warning is about, and what happened.
  void (*report)(void* context, const RuntimeState& rt, uint32_t column,
                 const std::string& what) = nullptr;
  void* context = nullptr;
};

// Tells `what` about the current line; call it only when rt.warnings is set.
void Warn(const RuntimeState& rt, uint32_t column, const std::string& what);

// Script bytes as the UTF-8 of their code page 437 glyphs, for a warning's words.
std::string ShownText(std::span<const uint8_t> bytes);

// The column of a position in the expanded line, for warnings (1 when it lies outside).
uint32_t ExpandedColumn(const RuntimeState& rt, const uint8_t* at);

}  // namespace rt
