#include "hosts/input_event.h"

namespace hosts {

InputEvent KeyEvent(uint16_t key) { return {InputEvent::Kind::kKey, key, 0, 0, false, 0}; }
InputEvent MoveEvent(int dx, int dy) { return {InputEvent::Kind::kMove, 0, dx, dy, false, 0}; }
InputEvent ButtonEvent(bool left_down) {
  return {InputEvent::Kind::kButton, 0, 0, 0, left_down, 0};
}
InputEvent WheelEvent(int steps) { return {InputEvent::Kind::kWheel, 0, 0, 0, false, steps}; }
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

}  // namespace hosts
