// The colour command '=': the two attributes (variables I and J), the border, clearing the
// screen and clearing the current window.
#pragma once

#include <cstdint>

namespace rt {

// The sub-letters of '='; any other sets the whole of variable J.
inline constexpr uint8_t kColourSet = 'A';          // foreground, background, highlight, border
inline constexpr uint8_t kColourClearScreen = 'B';  // the whole page to 07h blanks, cursor home
inline constexpr uint8_t kColourFillWindow = 'C';   // as kColourSet, then the window in I
inline constexpr uint8_t kColourSubLetters[] = {kColourSet, kColourClearScreen, kColourFillWindow};

}  // namespace rt
