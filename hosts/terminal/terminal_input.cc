#include "hosts/terminal/terminal_input.h"

#include <curses.h>

namespace hosts {

namespace {

// Events waiting for the program beyond this are dropped: a program that never looks at
// its input must not make the host's memory grow.
constexpr size_t kMaxQueuedEvents = 256;

}  // namespace

InputEvent KeyEvent(uint16_t key) { return {InputEvent::Kind::kKey, key, 0, 0, false}; }
InputEvent MoveEvent(int dx, int dy) { return {InputEvent::Kind::kMove, 0, dx, dy, false}; }
InputEvent ButtonEvent(bool left_down) { return {InputEvent::Kind::kButton, 0, 0, 0, left_down}; }

void MouseTracker::Report(int column, int row, bool pressed, bool released,
                          std::deque<InputEvent>& out) {
  if (last_ && (column != last_->first || row != last_->second)) {
    out.push_back(MoveEvent((column - last_->first) * kMouseUnitsPerCell,
                            (row - last_->second) * kMouseUnitsPerCell));
  }
  last_ = {column, row};
  if (pressed && !left_down_) {
    left_down_ = true;
    out.push_back(ButtonEvent(true));
  }
  if (released && left_down_) {
    left_down_ = false;
    out.push_back(ButtonEvent(false));
  }
}

bool DeliverEvents(std::deque<InputEvent>& queue, pc::Machine& m, bool& button_given) {
  bool delivered = false;
  while (!queue.empty()) {
    const InputEvent event = queue.front();
    if (event.kind == InputEvent::Kind::kButton && button_given) break;
    queue.pop_front();
    delivered = true;
    if (event.kind == InputEvent::Kind::kKey) {
      m.PushKey(event.key);
    } else if (m.mouse_present() && event.kind == InputEvent::Kind::kMove) {
      m.MouseMove(event.dx, event.dy);
    } else if (m.mouse_present()) {
      m.MouseButton(event.left_down);
      button_given = true;
    }
  }
  return delivered;
}

TerminalInput::TerminalInput() : extended_keys_(ExtendedKeysOfTerminal()) {}

void TerminalInput::ReadAvailable() {
  for (;;) {
    wint_t code = 0;
    const int status = wget_wch(stdscr, &code);
    if (status == ERR) return;
    TakeKey(status, static_cast<uint32_t>(code));
  }
}

void TerminalInput::TakeKey(int status, uint32_t code) {
  if (status != KEY_CODE_YES) {
    if (const std::optional<uint16_t> key = BiosKeyForCharacter(static_cast<char32_t>(code))) {
      Push(KeyEvent(*key));
    }
    return;
  }
  const int curses_key = static_cast<int>(code);
  if (curses_key == KEY_MOUSE) return TakeMouseReports();
  if (const std::optional<uint16_t> key = BiosKeyForFunctionKey(curses_key)) {
    return Push(KeyEvent(*key));
  }
  for (const ExtendedKey& extended : extended_keys_) {
    if (extended.curses_code == curses_key) return Push(KeyEvent(extended.bios_code));
  }
}

void TerminalInput::TakeMouseReports() {
  MEVENT report{};
  std::deque<InputEvent> events;
  while (getmouse(&report) == OK) {
    mouse_.Report(report.x, report.y, (report.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0,
                  (report.bstate & (BUTTON1_RELEASED | BUTTON1_CLICKED)) != 0, events);
  }
  for (const InputEvent& event : events) Push(event);
}

void TerminalInput::Push(const InputEvent& event) {
  if (queue_.size() < kMaxQueuedEvents) queue_.push_back(event);
}

}  // namespace hosts
