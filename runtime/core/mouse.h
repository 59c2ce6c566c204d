// How the runtime reads the mouse: the pointer is kept near the centre of the driver's
// 640 x 200 area, and a push past a limit turns into an arrow key (WaitForKey) or a move of
// the menu bar; MouseState remembers whether the left button was down at the last look.
#pragma once

#include <cstdint>

namespace rt {

// Where the pointer is put back after a push.
inline constexpr uint16_t kMouseCentreX = 319;
inline constexpr uint16_t kMouseCentreY = 100;

// MouseState: 0 without a mouse driver; otherwise the button held at the last look (or
// not yet looked at since start-up or a menu opened), or up.
inline constexpr uint8_t kNoMouse = 0;
inline constexpr uint8_t kMouseHeld = 0x80;
inline constexpr uint8_t kMouseUp = 0x81;

}  // namespace rt
