// What the user does at the terminal, as input of the emulated PC: keys as BIOS key codes,
// mouse movement as relative driver units (8 a cell), the left button. Decoding (keys,
// Esc, mouse reports) is curses'; this turns its results into events and hands them over.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "hosts/terminal/terminal_keys.h"
#include "pc/machine.h"

namespace hosts {

inline constexpr int kMouseUnitsPerCell = 8;

struct InputEvent {
  enum class Kind { kKey, kMove, kButton };
  Kind kind = Kind::kKey;
  uint16_t key = 0;        // kKey
  int dx = 0, dy = 0;      // kMove, in driver units
  bool left_down = false;  // kButton
  bool operator==(const InputEvent&) const = default;
};

InputEvent KeyEvent(uint16_t key);
InputEvent MoveEvent(int dx, int dy);
InputEvent ButtonEvent(bool left_down);

// Turns the terminal's absolute mouse reports into relative movement and changes of the
// left button. The first report only sets the starting cell.
class MouseTracker {
 public:
  // The pointer is at cell (column, row); the left button went down and/or up there.
  void Report(int column, int row, bool pressed, bool released, std::deque<InputEvent>& out);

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

// Input from the curses screen in use.
class TerminalInput {
 public:
  TerminalInput();  // with a curses screen set up

  // Reads all the terminal has sent so far; waits only the Esc delay after a lone Esc.
  void ReadAvailable();
  std::deque<InputEvent>& queue() { return queue_; }

 private:
  void TakeKey(int status, uint32_t code);
  void TakeMouseReports();
  void Push(const InputEvent& event);

  std::deque<InputEvent> queue_;
  MouseTracker mouse_;
  std::vector<ExtendedKey> extended_keys_;
};

}  // namespace hosts
