// The flow of a script as far as it can be known without running it: which lines a run can
// reach from the first one, which returns it reaches with no call pending, and which
// window each reached line draws in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/check/check_model.h"

namespace check {

inline constexpr size_t kThePage = static_cast<size_t>(-1);

// A window on the page, and the line that opened it (kThePage for the whole page).
struct Window {
  int left = 0, top = 0, width = 80, height = 25;
  size_t opened_at = kThePage;
  bool operator==(const Window&) const = default;
};

// The windows open before a line: known, or not known (a computed argument, a merge of two
// flows that differ, a line whose command is computed).
struct WindowState {
  bool known = true;
  std::vector<Window> stack;  // open windows, newest last
  Window Current() const { return stack.empty() ? Window{} : stack.back(); }
  bool operator==(const WindowState&) const = default;
};

// The window a window-open line ("`1" top, left, width, height) makes current after
// `current`, with the command's limits applied; nothing when an argument is not known.
std::optional<Window> OpenedWindow(Text line, size_t line_index, const Window& current);

// The windows open at some point of the flow, as a number: none reached it yet, not known,
// the page alone, or a window open over another such state (Flow::Stacked).
using WindowsId = uint32_t;
inline constexpr WindowsId kNoWindows = 0, kUnknownWindows = 1, kPageOnly = 2;
inline constexpr WindowsId kFirstStacked = 3;

class Flow {
 public:
  // A window open over the state `below`, `count` windows in all (at most a few dozen).
  struct Stacked {
    WindowsId below;
    uint32_t opened_at;
    uint8_t left, top, width, height, count;
    static Stacked Of(WindowsId below, uint32_t count, const Window& w) {
      return {below,
              static_cast<uint32_t>(w.opened_at),
              static_cast<uint8_t>(w.left),
              static_cast<uint8_t>(w.top),
              static_cast<uint8_t>(w.width),
              static_cast<uint8_t>(w.height),
              static_cast<uint8_t>(count)};
    }
    Window window() const { return {left, top, width, height, opened_at}; }
  };

  bool Reached(size_t line) const { return reached_[line]; }
  // The windows open before the line; not known when no flow reaches it.
  WindowState WindowsBefore(size_t line) const;

  std::vector<bool> reached_;
  std::vector<WindowsId> windows_;  // before each line
  std::vector<Stacked> stacked_;    // by WindowsId - kFirstStacked
};

// Follows the script from its first line. Reports an error at every return or drop that a
// run reaches with no call pending along jumps and calls with literal names. A call carries
// the windows into the subroutine, and the windows at its returns back to the caller.
Flow FollowFlow(const Script& script, Findings& findings);

}  // namespace check
