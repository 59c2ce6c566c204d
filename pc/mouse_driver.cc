// The mouse driver (INT 33h): a pointer in 640 x 200 driver units, the left button and
// the wheel.
// Without a driver the vector stays on the ROM's IRET, so function 0 answers AX = 0.
#include <algorithm>
#include <cstdlib>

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

void StatusService(Machine::Impl& s, Regs& r) {
  s.watched |= kWatchMouse;
  s.unseen_input &= ~kWatchMouse;
  TakeWheelNotch(s);
  if (!s.mouse.wheel.empty()) s.unseen_input |= kWatchMouse;  // more notches to show
  r.bx = s.mouse.left ? 1 : 0;
  r.cx = static_cast<uint16_t>(s.mouse.x);
  r.dx = static_cast<uint16_t>(s.mouse.y);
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

void Machine::MouseButton(bool left_down) {
  impl_->mouse.left = left_down;
  impl_->unseen_input |= kWatchMouse;
}

}  // namespace pc
