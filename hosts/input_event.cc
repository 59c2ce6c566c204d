/*
 * Builds input events and hands them to the PC, keys to its keyboard and the rest to its mouse.
 * MouseTracker turns a pointer's cell reports into events on a queue, which DeliverEvents empties
 * into the machine in order through DeliverInput.
 */
#include "hosts/input_event.h"

namespace hosts {

InputEvent KeyEvent(uint16_t key) { return {InputEvent::Kind::kKey, key, 0, 0, false, 0}; }
InputEvent MoveEvent(int dx, int dy) { return {InputEvent::Kind::kMove, 0, dx, dy, false, 0}; }
InputEvent ButtonEvent(bool left_down) {
  return {InputEvent::Kind::kButton, 0, 0, 0, left_down, 0};
}
InputEvent WheelEvent(int steps) { return {InputEvent::Kind::kWheel, 0, 0, 0, false, steps}; }
// A place shares dx and dy with a move, but they hold a position, not a distance.
InputEvent PlaceEvent(int x, int y) { return {InputEvent::Kind::kPlace, 0, x, y, false, 0}; }

bool DeliverInput(pc::Machine& m, const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      return m.PushKey(event.key);
    case InputEvent::Kind::kMove:
      if (!m.mouse_present()) return false;
      m.MouseMove(event.dx, event.dy);
      return true;
    case InputEvent::Kind::kButton:
      if (!m.mouse_present()) return false;
      m.MouseButton(event.left_down);
      return true;
    case InputEvent::Kind::kWheel:
      if (!m.mouse_present()) return false;
      m.MouseWheel(event.wheel);
      return true;
    case InputEvent::Kind::kPlace:
      if (!m.mouse_present()) return false;
      m.MousePlace(event.dx, event.dy);
      return true;
  }
  return false;
}

void MouseTracker::Report(int column, int row, bool pressed, bool released,
                          std::deque<InputEvent>& out, int wheel) {
  // The user's own pointer is placed from the first report on. Otherwise the first report only
  // sets the starting cell; going from column 10 to 12 then moves by two cells' units.
  if (users_pointer_ && (!last_ || column != last_->first || row != last_->second)) {
    out.push_back(PlaceEvent(column * pc::kMouseUnitsPerCell, row * pc::kMouseUnitsPerCell));
  } else if (last_ && (column != last_->first || row != last_->second)) {
    out.push_back(MoveEvent((column - last_->first) * pc::kMouseUnitsPerCell,
                            (row - last_->second) * pc::kMouseUnitsPerCell));
  }
  last_ = {column, row};
  // Repeated presses give one event, and travel is queued first, so the press lands on the new
  // cell.
  if (pressed && !left_down_) {
    left_down_ = true;
    out.push_back(ButtonEvent(true));
  }
  if (released && left_down_) {
    left_down_ = false;
    out.push_back(ButtonEvent(false));
  }
  if (wheel != 0) out.push_back(WheelEvent(wheel));
}

bool DeliverEvents(std::deque<InputEvent>& queue, pc::Machine& m) {
  // Taken before the clear; it tells that events were queued, not that the machine accepted them.
  const bool delivered = !queue.empty();
  for (const InputEvent& event : queue) DeliverInput(m, event);
  queue.clear();
  return delivered;
}

}  // namespace hosts
