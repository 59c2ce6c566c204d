#include "tools/check/check_flow.h"

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

#include "pc/text_page.h"
#include "runtime/core/branch.h"
#include "runtime/core/core.h"
#include "runtime/core/text_screen.h"
#include "runtime/drawing/windows.h"

namespace check {
namespace {

// Pending calls are counted up to this many; deeper (recursion, say) counts as not known.
constexpr int kMaxDepth = 6;
constexpr int kUnknownDepth = -1;
// More windows open at once than this count as not known, so that a loop that opens
// windows without closing them still ends the walk.
constexpr size_t kMaxWindows = 16;

using pc::kScreenColumns, pc::kScreenRows;
using rt::kCentred, rt::Low;

// A message the program writes as it ends, without its bell.
std::string ShownMessage(std::string_view message) {
  while (!message.empty() && static_cast<uint8_t>(message.back()) < 0x20) message.remove_suffix(1);
  return std::string(message);
}

struct Step {
  size_t line;
  int depth;
};

// How control passes from one line to another: plainly, or to the line after a call (where
// the called subroutine has run in between).
enum class Edge { kPlain, kAfterCall };

class Walker {
 public:
  Walker(const Script& script, Findings& findings) : script_(script), findings_(findings) {
    for (size_t i = 0; i < script.size(); ++i) {
      const Text line = script.line(i);
      if (line.size() >= 2 && line[0] == 'B' && line[1] == 'C') {
        if (const auto target = script.FindLabelLine(NameAt(line.subspan(2)))) {
          default_targets_.push_back(*target);
        }
      }
    }
    visited_.assign(script.size() * (kMaxDepth + 2), false);
    reported_.assign(script.size(), false);
  }

  void Run() {
    Visit({0, 0});
    while (!pending_.empty()) {
      const Step s = pending_.front();
      pending_.pop_front();
      FollowLine(s);
    }
  }

  std::vector<bool> Reached() const {
    std::vector<bool> reached(script_.size(), false);
    for (size_t i = 0; i < script_.size(); ++i) {
      for (int d = 0; d < kMaxDepth + 2; ++d) {
        if (visited_[i * (kMaxDepth + 2) + static_cast<size_t>(d)]) reached[i] = true;
      }
    }
    return reached;
  }
  const std::set<std::pair<size_t, size_t>>& plain_edges() const { return plain_; }
  const std::set<std::pair<size_t, size_t>>& call_edges() const { return after_call_; }

 private:
  void Visit(Step s) {
    if (s.line >= script_.size()) return;
    const size_t slot = s.line * (kMaxDepth + 2) + static_cast<size_t>(s.depth + 1);
    if (visited_[slot]) return;
    visited_[slot] = true;
    pending_.push_back(s);
  }

  void Go(size_t from, Step to, Edge edge = Edge::kPlain) {
    if (to.line >= script_.size()) return;
    (edge == Edge::kPlain ? plain_ : after_call_).insert({from, to.line});
    Visit(to);
  }

  // A computed branch may reach any label, with calls pending that are not known.
  void AnyLabel(size_t from) {
    for (const size_t label : script_.labels()) Go(from, {label, kUnknownDepth});
  }

  static int Deeper(int depth) {
    return depth == kUnknownDepth || depth >= kMaxDepth ? kUnknownDepth : depth + 1;
  }

  // A branch to a literal name: the label, else the default labels the script sets.
  void ToName(size_t from, Text name, int depth) {
    if (const auto target = script_.FindLabelLine(name)) {
      Go(from, {*target, depth});
      return;
    }
    for (const size_t target : default_targets_) Go(from, {target, depth});
  }

  void NoCallPending(size_t line, bool drop) {
    if (reported_[line]) return;
    reported_[line] = true;
    findings_.Error(line, 0,
                    std::string(drop ? "a drop" : "a return") +
                        " with no call pending, reached from the first line: the program ends "
                        "with \"" +
                        ShownMessage(rt::kStrayReturnMessage) + "\"");
  }

  void FollowBranch(Step s, Text line) {
    const size_t next = s.line + 1;
    const uint8_t sub = line.size() >= 2 ? line[1] : 0;
    const Text name = line.size() >= 2 ? NameAt(line.subspan(2)) : Text{};
    switch (sub) {
      case '%':
        AnyLabel(s.line);
        Go(s.line, {next, s.depth});
        return;
      case rt::kBranchJump:
        if (HasExpansion(name)) return AnyLabel(s.line);
        return ToName(s.line, name, s.depth);
      case rt::kBranchCall:
        if (HasExpansion(name)) {
          AnyLabel(s.line);
        } else {
          ToName(s.line, name, Deeper(s.depth));
        }
        Go(s.line, {next, s.depth}, Edge::kAfterCall);
        return;
      case rt::kBranchReturn: {
        const bool drop = line.size() >= 3 && line[2] == rt::kBranchDrop;
        if (s.depth == 0) return NoCallPending(s.line, drop);
        if (drop) Go(s.line, {next, s.depth == kUnknownDepth ? kUnknownDepth : s.depth - 1});
        return;  // a return goes back behind its call, which that call's flow follows
      }
      default:
        Go(s.line, {next, s.depth});
        return;
    }
  }

  void FollowLine(Step s) {
    const Text line = script_.line(s.line);
    if (IsEndLine(line)) return;
    const uint8_t letter = line.empty() ? 0 : line[0];
    if (letter == 'Q') return;
    if (letter == 'B') return FollowBranch(s, line);
    if (letter == '%') AnyLabel(s.line);  // the command itself is computed
    Go(s.line, {s.line + 1, s.depth});
  }

  const Script& script_;
  Findings& findings_;
  std::vector<size_t> default_targets_;
  std::vector<bool> visited_;
  std::vector<bool> reported_;
  std::deque<Step> pending_;
  std::set<std::pair<size_t, size_t>> plain_, after_call_;
};

WindowState Unknown() { return {false, {}}; }

// Closes up to `count` windows (0 means 256), as the close commands do.
WindowState Closed(WindowState state, unsigned count) {
  if (count == 0) count = 256;
  while (count-- > 0 && !state.stack.empty()) state.stack.pop_back();
  return state;
}

// The windows after line `i`, given those before it.
WindowState AfterLine(const Script& script, size_t i, const WindowState& before) {
  const Text line = script.line(i);
  if (!before.known) return before;
  if (!line.empty() && line[0] == '%') return Unknown();
  if (line.size() < 2 || line[0] != '`') return before;
  if (HasExpansion(line)) return Unknown();
  LineArguments args(line);
  switch (args.SubLetter()) {
    case rt::kWindowClose:
    case rt::kWindowForget: {
      const LineArguments::Value n = args.Next(1, 1, true);
      return n.known ? Closed(before, Low(n.value)) : Unknown();
    }
    case rt::kWindowShrink:
      return Closed(before, 1);
    case rt::kWindowNothing:
    case rt::kWindowMenu:
      return before;
    default: {
      const std::optional<Window> opened = OpenedWindow(line, i, before.Current());
      if (!opened || before.stack.size() >= kMaxWindows) return Unknown();
      WindowState after = before;
      after.stack.push_back(*opened);
      return after;
    }
  }
}

std::vector<WindowState> FollowWindows(const Script& script, const Walker& walker) {
  std::vector<std::vector<size_t>> plain(script.size()), after_call(script.size());
  for (const auto& [from, to] : walker.plain_edges()) plain[from].push_back(to);
  for (const auto& [from, to] : walker.call_edges()) after_call[from].push_back(to);
  std::vector<std::optional<WindowState>> before(script.size());
  std::deque<size_t> pending;
  const auto merge = [&](size_t line, const WindowState& state) {
    std::optional<WindowState>& slot = before[line];
    if (slot && (*slot == state || !slot->known)) return;
    slot = slot ? Unknown() : state;
    pending.push_back(line);
  };
  if (script.size() > 0) merge(0, WindowState{});
  while (!pending.empty()) {
    const size_t line = pending.front();
    pending.pop_front();
    const WindowState after = AfterLine(script, line, *before[line]);
    for (const size_t to : plain[line]) merge(to, after);
    // What the called subroutine opened or closed is not followed back to the caller.
    for (const size_t to : after_call[line]) merge(to, Unknown());
  }
  std::vector<WindowState> result(script.size(), Unknown());
  for (size_t i = 0; i < script.size(); ++i) {
    if (before[i]) result[i] = *before[i];
  }
  return result;
}

}  // namespace

std::optional<Window> OpenedWindow(Text line, size_t line_index, const Window& current) {
  LineArguments args(line);
  args.SubLetter();
  const LineArguments::Value top = args.Next(Low(static_cast<uint16_t>(current.top)), 0, true);
  const LineArguments::Value left =
      args.Next(Low(static_cast<uint16_t>(current.left)), kCentred, true);
  if (!top.known || !left.known) return std::nullopt;
  Window w;
  w.opened_at = line_index;
  w.top = std::min<int>(Low(top.value), kScreenRows - 1);
  w.left = Low(left.value);
  const bool centred = w.left == kCentred;
  if (!centred) w.left = std::min(w.left, kScreenColumns - 1);
  const uint8_t default_width =
      static_cast<uint8_t>(centred ? kScreenColumns : kScreenColumns - w.left);
  const LineArguments::Value width =
      args.Next(Low(static_cast<uint16_t>(current.width)), default_width, true);
  const LineArguments::Value height =
      args.Next(Low(static_cast<uint16_t>(current.height)), kScreenRows, true);
  if (!width.known || !height.known) return std::nullopt;
  w.width = Low(width.value);
  if (w.width == 0 || w.width > kScreenColumns) w.width = kScreenColumns;
  w.height = Low(height.value);
  if (w.height == 0 || w.height > kScreenRows) w.height = kScreenRows;
  if (centred) w.left = (kScreenColumns - w.width) / 2;
  w.width = std::clamp(w.width, 1, kScreenColumns - w.left);
  w.height = std::clamp(w.height, 1, kScreenRows - w.top);
  return w;
}

Flow FollowFlow(const Script& script, Findings& findings) {
  Walker walker(script, findings);
  walker.Run();
  Flow flow;
  flow.reached = walker.Reached();
  flow.windows = FollowWindows(script, walker);
  return flow;
}

}  // namespace check
