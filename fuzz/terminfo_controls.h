// The control characters a terminal's own terminfo strings carry, which the host may send
// besides escape sequences (curses' cursor movements, the Linux console's SI in sgr0).
#pragma once

#include <bitset>

namespace fuzz {

// For the terminal curses set up last: the C0 controls other than ESC in its strings, and
// CR, LF, BS and TAB, which curses uses to move the cursor.
std::bitset<32> TerminfoControls();

}  // namespace fuzz
