// What a user does, as every host hands it to the emulated PC: a key (a BIOS key code),
// a mouse movement (relative, in driver units, pc::kMouseUnitsPerCell a cell), the left
// button, the wheel.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "pc/machine.h"

namespace hosts {

struct InputEvent {
  enum class Kind : uint8_t { kKey, kMove, kButton, kWheel };
  Kind kind = Kind::kKey;
  uint16_t key = 0;        // kKey
  int dx = 0, dy = 0;      // kMove, in driver units
  bool left_down = false;  // kButton
  int wheel = 0;           // kWheel: steps, negative away from the user (up)
  bool operator==(const InputEvent&) const = default;
};

InputEvent KeyEvent(uint16_t key);
InputEvent MoveEvent(int dx, int dy);
InputEvent ButtonEvent(bool left_down);
InputEvent WheelEvent(int steps);

// Hands `event` to `m`: a key into the BIOS buffer, movement and the button to the mouse
// driver (nothing without one), the wheel's notches to the pointer (Machine::MouseWheel).
// False when the PC did not take it: a key dropped because the buffer is full, mouse input
// without a mouse driver.
bool DeliverInput(pc::Machine& m, const InputEvent& event);

// Turns a screen's absolute mouse reports (a terminal's, a page's) into relative movement
// and changes of the left button. The first report only sets the starting cell.
class MouseTracker {
 public:
  // The pointer is at cell (column, row); the left button went down and/or up there;
  // the wheel turned by `wheel` steps (negative: up).
  void Report(int column, int row, bool pressed, bool released, std::deque<InputEvent>& out,
              int wheel = 0);

 private:
  std::optional<std::pair<int, int>> last_;
  bool left_down_ = false;
};

// Hands queued events to `m` in order: keys into the BIOS buffer (dropped when it is full,
// as on a PC), movement and the button to the mouse driver. Hands over at most one change
// of the button while `button_given` is false, and none once it is set (it is set by the
// change), so that a quick click is seen down by one wait of the program and up by a later
// one. Returns true when anything was handed over.
bool DeliverEvents(std::deque<InputEvent>& queue, pc::Machine& m, bool& button_given);

}  // namespace hosts
