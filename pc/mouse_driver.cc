// The mouse driver (INT 33h): a pointer in 640 x 200 driver units, the left button and
// the wheel. The pointer is the PC's own, pushed by the mouse's motion, or the user's own,
// placed by the host (PointerKind). Each change of the button is shown to one reading at
// least: a change that comes before the program has read the last one waits its turn.
// Without a driver the vector stays on the ROM's IRET, so function 0 answers AX = 0.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "pc/machine.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr uint16_t kDriverPresent = 0xFFFF;
constexpr uint16_t kButtonCount = 2;

void Place(MousePointer& p, int x, int y) {
  p.x = std::clamp(x, 0, kMouseMaxX);
  p.y = std::clamp(y, 0, kMouseMaxY);
}

void ResetService(Machine::Impl& s, Regs& r) {
  s.mouse = MousePointer{};
  s.unseen_input |= kWatchMouse;
  r.ax = kDriverPresent;
  r.bx = kButtonCount;
}

// One wheel notch per reading: the pointer goes to the top or bottom edge, x unchanged,
// beyond the vertical limit of any program that turns movement into keys, so a notch
// reads as one movement up or down from wherever the pointer was.
void TakeWheelNotch(Machine::Impl& s) {
  MousePointer& p = s.mouse;
  if (p.wheel.empty()) return;
  p.y = p.wheel.front() < 0 ? 0 : kMouseMaxY;
  p.wheel.pop_front();
}

bool UsersPointer(const Machine::Impl& s) { return s.config.pointer == PointerKind::kUsers; }

// The user's pointer reads a notch in BH and stays where the user put it.
int8_t TakeWheelCount(Machine::Impl& s) {
  std::deque<int8_t>& wheel = s.mouse.wheel;
  if (wheel.empty()) return 0;
  const int8_t notch = wheel.front();
  wheel.pop_front();
  return notch;
}

// The buttons have been read: the next change that waits, with the user's pointer where it
// was then, is what the next reading shows; once none waits, the pointer's latest place.
void ShowNextChange(Machine::Impl& s) {
  MousePointer& p = s.mouse;
  p.change_unseen = false;
  if (!p.changes.empty()) {
    const ButtonChange change = p.changes.front();
    p.changes.pop_front();
    p.left = change.down;
    if (UsersPointer(s)) Place(p, change.x, change.y);
    p.change_unseen = true;
  } else if (p.later_place) {
    Place(p, p.later_place->first, p.later_place->second);
    p.later_place.reset();
  }
}

void StatusService(Machine::Impl& s, Regs& r) {
  s.watched |= kWatchMouse;
  s.unseen_input &= ~kWatchMouse;
  int8_t notch = 0;
  if (UsersPointer(s)) {
    // A reading that shows a change of the button shows no notch: that one waits.
    if (!s.mouse.change_unseen) notch = TakeWheelCount(s);
  } else {
    TakeWheelNotch(s);
  }
  r.bx = static_cast<uint16_t>((s.mouse.left ? 1 : 0) | static_cast<uint8_t>(notch) << 8);
  r.cx = static_cast<uint16_t>(s.mouse.x);
  r.dx = static_cast<uint16_t>(s.mouse.y);
  ShowNextChange(s);
  // More notches, or a change, to show.
  if (!s.mouse.wheel.empty() || s.mouse.change_unseen) s.unseen_input |= kWatchMouse;
}

// CX and DX are signed on the way in: a negative position is clamped to 0.
void MoveService(Machine::Impl& s, Regs& r) {
  Place(s.mouse, static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
  s.unseen_input |= kWatchMouse;
}

constexpr ServiceEntry kMouseServices[] = {
    {0x00, ResetService},
    {0x03, StatusService},
    {0x04, MoveService},
};

}  // namespace

void InitMouse(Machine::Impl& s) {
  if (!s.config.mouse) return;
  InstallVector(s, kIntMouse, kDosSegment, [&s](Machine&, Regs& r) {
    if (r.ah() == 0) RunService(kMouseServices, r.al(), s, r);
  });
}

void Machine::MouseMove(int dx, int dy) {
  MousePointer& p = impl_->mouse;
  Place(p, p.x + std::clamp(dx, -kMouseMaxX, kMouseMaxX),
        p.y + std::clamp(dy, -kMouseMaxY, kMouseMaxY));
  impl_->unseen_input |= kWatchMouse;
}

void Machine::MouseWheel(int notches) {
  std::deque<int8_t>& queue = impl_->mouse.wheel;
  for (int i = 0; i < std::abs(notches) && queue.size() < kMouseWheelQueue; ++i) {
    queue.push_back(notches < 0 ? -1 : 1);
  }
  impl_->unseen_input |= kWatchMouse;
}

// A change while one is unseen waits, with the place the pointer has by then. When the
// queue is full, the change before (the other way) is dropped instead: a press and release
// that would have come after all the others.
void Machine::MouseButton(bool left_down) {
  MousePointer& p = impl_->mouse;
  if (left_down == (p.changes.empty() ? p.left : p.changes.back().down)) return;
  if (!p.change_unseen) {
    p.left = left_down;
    p.change_unseen = true;
  } else if (p.changes.size() < kMouseButtonQueue) {
    std::pair<int, int> at{p.x, p.y};
    if (!p.changes.empty()) at = {p.changes.back().x, p.changes.back().y};
    if (p.later_place) at = *p.later_place;
    p.changes.push_back({left_down, at.first, at.second});
    p.later_place.reset();
  } else {
    p.changes.pop_back();
  }
  impl_->unseen_input |= kWatchMouse;
}

void Machine::MousePlace(int x, int y) {
  MousePointer& p = impl_->mouse;
  const int cx = std::clamp(x, 0, kMouseMaxX), cy = std::clamp(y, 0, kMouseMaxY);
  if (p.change_unseen) {
    p.later_place = {cx, cy};
  } else {
    Place(p, cx, cy);
  }
  impl_->unseen_input |= kWatchMouse;
}

bool Machine::users_pointer() const {
  return impl_->config.mouse && impl_->config.pointer == PointerKind::kUsers;
}

}  // namespace pc
