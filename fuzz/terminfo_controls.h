// The control characters a terminal's own terminfo strings carry, which the host may send
// besides escape sequences (cursor movements, the Linux console's SI in sgr0).
#pragma once

#include <bitset>

namespace fuzz {

// For terminfo entry `term`: the C0 controls other than ESC in its strings, and CR, LF,
// BS and TAB, which cursor movements use.
std::bitset<32> TerminfoControls(const char* term);

}  // namespace fuzz
