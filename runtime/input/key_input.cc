// WaitForKey: the one place where the runtime waits for the user.
#include "pc/keyboard.h"
#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/mouse.h"
#include "runtime/core/platform.h"

namespace rt {

namespace {

constexpr uint16_t kMouseUpLimit = 80;     // y below: Up
constexpr uint16_t kMouseDownLimit = 116;  // y at or beyond: Down
constexpr int32_t kHundredthsPerDay = 24 * 60 * 60 * 100;

int32_t Hundredths(const platform::TimeOfDay& t) {
  return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

// Time since `start`, across midnight as continuing time.
int32_t ElapsedSince(RuntimeState& rt, int32_t start) {
  return (Hundredths(platform::GetTime(*rt.pc)) - start + kHundredthsPerDay) % kHundredthsPerDay;
}

// One reading of the mouse: a new press gives Enter, a pointer beyond a limit gives an
// arrow key and goes back to the centre line of its axis; 0 when the poll makes no key.
// The user's own pointer stays where it is: its travel gives no key, a wheel notch gives
// Up or Down, and a press notes its cell for the menu.
uint16_t PollMouse(RuntimeState& rt) {
  const platform::MouseStatus s = platform::MouseRead(*rt.pc);
  if ((s.buttons & 1) != 0) {
    if (rt.mouse_state != kMouseHeld) {
      rt.mouse_state = kMouseHeld;
      rt.press_row = static_cast<uint8_t>(s.y / pc::kMouseUnitsPerCell);
      rt.press_column = static_cast<uint8_t>(s.x / pc::kMouseUnitsPerCell);
      return pc::kKeyEnter;
    }
  } else {
    rt.mouse_state = kMouseUp;
  }
  if (rt.users_pointer) return s.wheel < 0 ? pc::kKeyUp : s.wheel > 0 ? pc::kKeyDown : 0;
  if (s.x >= rt.mouse_right_limit) {
    platform::MouseMoveTo(*rt.pc, kMouseCentreX, s.y);
    return pc::kKeyRight;
  }
  if (s.x <= rt.mouse_left_limit) {
    platform::MouseMoveTo(*rt.pc, kMouseCentreX, s.y);
    return pc::kKeyLeft;
  }
  if (s.y < kMouseUpLimit) {
    platform::MouseMoveTo(*rt.pc, s.x, kMouseCentreY);
    return pc::kKeyUp;
  }
  if (s.y >= kMouseDownLimit) {
    platform::MouseMoveTo(*rt.pc, s.x, kMouseCentreY);
    return pc::kKeyDown;
  }
  return 0;
}

// The keyboard: a waiting key is taken; Ctrl-C brings the confirmation, whose answer N
// is handed on instead.
bool TakeKey(RuntimeState& rt, uint16_t& key) {
  if (!platform::PeekKey(*rt.pc)) return false;
  key = platform::ReadKey(*rt.pc);
  rt.var('G') = static_cast<uint8_t>(key >> 8);
  if (key == pc::kKeyCtrlC) key = ConfirmTerminate(rt);
  return true;
}

// Each pass idles first: that is where the PC waits for the next input or, with a
// time-out running, the next tick.
KeyResult WaitForKey(RuntimeState& rt) {
  if (rt.key_wait) rt.key_wait(rt);
  rt.key_from_mouse = 0;
  const uint8_t timeout = rt.key_timeout;
  const int32_t start = timeout > 0 ? Hundredths(platform::GetTime(*rt.pc)) : 0;
  for (;;) {
    platform::DosIdle(*rt.pc);
    uint16_t key = 0;
    if (TakeKey(rt, key)) return {key, false};
    if (rt.mouse_state != kNoMouse) {
      key = PollMouse(rt);
      if (key != 0) {
        ++rt.key_from_mouse;
        return {key, false};
      }
    }
    if (timeout > 0 && ElapsedSince(rt, start) >= timeout * 100) return {0, true};
  }
}

}  // namespace

void InstallKeyInput(ProgramAssembly& p) { p.services.key_input = WaitForKey; }

}  // namespace rt
