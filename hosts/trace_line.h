// The --trace output: one line per executed script line.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/runtime_state.h"

namespace hosts {

// "  16 AA50\n": the 1-based line number, right-aligned in four places, a blank and the
// expanded line up to its NUL, each byte as its code page 437 glyph in UTF-8 (so no
// control character reaches the terminal).
std::string TraceLine(const rt::RuntimeState& rt, uint32_t line_number);

}  // namespace hosts
