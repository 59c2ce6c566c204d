// The window command '`': opens a window (the rectangle that later drawing is placed in and
// clipped to), saving the screen cells under it in a SavedWindow block of DOS memory, and
// closes windows again, putting the cells back at once, with a shrinking animation, or not
// at all. Open windows form a stack through WindowChain.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_state.h"

namespace rt {

// The sub-digits of '`'; any other opens a window (the scripts use '1').
inline constexpr uint8_t kWindowOpen = '1';
inline constexpr uint8_t kWindowClose = '2';   // n windows, putting back their cells
inline constexpr uint8_t kWindowForget = '3';  // n windows, the screen left as it is
inline constexpr uint8_t kWindowNothing = '4';
inline constexpr uint8_t kWindowMenu = '5';    // the rest of the line to 'K'
inline constexpr uint8_t kWindowShrink = '6';  // the newest, shrinking from the edges
inline constexpr uint8_t kWindowSubDigits[] = {kWindowOpen,    kWindowClose, kWindowForget,
                                               kWindowNothing, kWindowMenu,  kWindowShrink};

// '`' with its sub-digit: '2' n / '3' n close n windows (0 = all) with / without putting
// the cells back; '6' closes the newest one shrinking from the edges inward, one step per
// vertical retrace on a colour adapter; '5' hands the rest of the line to the menu command
// 'K' when the program has one; '4' and a missing sub-digit do nothing; any other opens
// top, left, width, height. A window reaching past the screen is clipped to it. Ends the
// program with "Out of memory - task abandoned" when DOS refuses the SavedWindow block.
void WindowCommand(RuntimeState& rt);

}  // namespace rt
