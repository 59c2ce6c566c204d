// What a user does, as both hosts hand it to the emulated PC: a key (a BIOS key code),
// a mouse movement (relative, in driver units, pc::kMouseUnitsPerCell a cell), the place
// of the user's own pointer (absolute, in driver units), the left button, the wheel.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace hosts {

struct InputEvent {
  enum class Kind : uint8_t { kKey, kMove, kButton, kWheel, kPlace };
  Kind kind = Kind::kKey;
  uint16_t key = 0;        // kKey
  int dx = 0, dy = 0;      // kMove, in driver units; kPlace: the place x, y
  bool left_down = false;  // kButton
  int wheel = 0;           // kWheel: steps, negative away from the user (up)
  bool operator==(const InputEvent&) const = default;
};

InputEvent KeyEvent(uint16_t key);
InputEvent MoveEvent(int dx, int dy);
InputEvent ButtonEvent(bool left_down);
InputEvent WheelEvent(int steps);
InputEvent PlaceEvent(int x, int y);

// Hands `event` to `m`: a key into the BIOS buffer, movement and the button to the mouse
// driver (nothing without one), the wheel's notches to the pointer (Machine::MouseWheel),
// a place to the user's pointer (Machine::MousePlace).
// False when the PC did not take it: a key dropped because the buffer is full, mouse input
// without a mouse driver.
bool DeliverInput(pc::Machine& m, const InputEvent& event);

}  // namespace hosts
