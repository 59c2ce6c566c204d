// What a user does, as every host hands it to the emulated PC: a key (a BIOS key code),
// a mouse movement (relative, in driver units, pc::kMouseUnitsPerCell a cell), the place
// of the user's own pointer (absolute, in driver units), the left button, the wheel.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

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

// Turns a screen's absolute mouse reports (a terminal's, a page's) into relative movement
// and changes of the left button; the first report only sets the starting cell. For the
// user's own pointer (`users_pointer`) the cell is the pointer's place instead, from the
// first report on.
class MouseTracker {
 public:
  explicit MouseTracker(bool users_pointer = false) : users_pointer_(users_pointer) {}
  // The pointer is at cell (column, row); the left button went down and/or up there;
  // the wheel turned by `wheel` steps (negative: up).
  void Report(int column, int row, bool pressed, bool released, std::deque<InputEvent>& out,
              int wheel = 0);

 private:
  bool users_pointer_;
  std::optional<std::pair<int, int>> last_;
  bool left_down_ = false;
};

// Hands queued events to `m` in order: keys into the BIOS buffer (dropped when it is full,
// as on a PC), movement, places and the button to the mouse driver, which shows each change
// of the button to the program in turn. Returns true when anything was handed over.
bool DeliverEvents(std::deque<InputEvent>& queue, pc::Machine& m);

}  // namespace hosts
