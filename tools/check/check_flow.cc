#include "tools/check/check_flow.h"

#include <algorithm>
#include <deque>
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
constexpr int kDepthSlots = kMaxDepth + 2;  // slot 0: not known; slot d + 1: depth d
// More windows open at once than this count as not known, so that a loop that opens
// windows without closing them still ends the walk.
constexpr uint32_t kMaxWindows = 16;
// A subroutine is followed for this many different windows at its calls; calls with yet
// others enter it with the windows not known.
constexpr uint32_t kMaxEntriesPerSubroutine = 8;
// The fewest slots a context's run of lines has, and the empty ones it may have beyond
// twice its lines.
constexpr uint32_t kRunSlack = 4;

using pc::kScreenColumns, pc::kScreenRows;
using rt::kCentred, rt::Low;

// A message the program writes as it ends, without its bell.
std::string ShownMessage(std::string_view message) {
  while (!message.empty() && static_cast<uint8_t>(message.back()) < 0x20) message.remove_suffix(1);
  return std::string(message);
}

// --- how a line passes control on ---

enum class Pass : uint8_t {
  kNext,      // to the next line
  kStop,      // nowhere: Q, the end line
  kJump,      // BA with a literal name
  kCall,      // BB with a literal name, and behind it once the subroutine returns
  kReturn,    // BD
  kDrop,      // BDB, then the next line
  kAnyJump,   // BA with a computed name: to any label
  kAnyCall,   // BB with a computed name: a call of any label
  kComputed,  // B% or a computed command letter: any branch at all, or the next line
};

struct Control {
  Control(Pass p, std::optional<size_t> t = std::nullopt) : pass(p), target(t) {}
  Pass pass;
  // kJump, kCall: the label line, or nothing for a name no label has (a run then goes to
  // the default label, any that a BC line names).
  std::optional<size_t> target;
};

Control ControlOf(const Script& script, size_t i) {
  const Text line = script.line(i);
  if (IsEndLine(line)) return Pass::kStop;
  const uint8_t letter = line.empty() ? 0 : line[0];
  if (letter == 'Q') return Pass::kStop;
  if (letter == '%') return Pass::kComputed;
  if (letter != 'B' || line.size() < 2) return Pass::kNext;
  const Text name = NameAt(line.subspan(2));
  switch (line[1]) {
    case '%':
      return Pass::kComputed;
    case rt::kBranchJump:
      return HasExpansion(name) ? Control{Pass::kAnyJump}
                                : Control{Pass::kJump, script.FindLabelLine(name)};
    case rt::kBranchCall:
      return HasExpansion(name) ? Control{Pass::kAnyCall}
                                : Control{Pass::kCall, script.FindLabelLine(name)};
    case rt::kBranchReturn:
      return line.size() >= 3 && line[2] == rt::kBranchDrop ? Pass::kDrop : Pass::kReturn;
    default:
      return Pass::kNext;
  }
}

// The label lines that BC lines name, each once.
std::vector<uint32_t> DefaultTargets(const Script& script) {
  std::vector<uint32_t> targets;
  for (size_t i = 0; i < script.size(); ++i) {
    const Text line = script.line(i);
    if (line.size() >= 2 && line[0] == 'B' && line[1] == rt::kBranchDefault) {
      if (const auto target = script.FindLabelLine(NameAt(line.subspan(2)))) {
        targets.push_back(static_cast<uint32_t>(*target));
      }
    }
  }
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  return targets;
}

// --- the lines reached, with the calls pending ---

// Visits each line at each call depth once; a computed branch reaches every label, a
// branch to a missing name every default label, each once a depth.
class Walker {
 public:
  Walker(const Script& script, const std::vector<uint32_t>& defaults, Findings& findings)
      : script_(script), defaults_(defaults), findings_(findings), depths_(script.size(), 0) {}

  void Run() {
    Visit(0, 0);
    while (!pending_.empty()) {
      const uint32_t step = pending_.back();
      pending_.pop_back();
      Follow(step / kDepthSlots, static_cast<int>(step % kDepthSlots) - 1);
    }
    pending_ = {};
  }

  // By line: bit d + 1 for each depth d it is reached at (bit 0: not known).
  const std::vector<uint8_t>& depths() const { return depths_; }
  static uint8_t Bit(int depth) { return static_cast<uint8_t>(1u << (depth + 1)); }

 private:
  void Visit(size_t line, int depth) {
    if (line >= script_.size() || (depths_[line] & Bit(depth)) != 0) return;
    depths_[line] |= Bit(depth);
    pending_.push_back(static_cast<uint32_t>(line * kDepthSlots + static_cast<size_t>(depth + 1)));
  }

  void AnyLabel() {
    if (any_label_done_) return;
    any_label_done_ = true;
    for (const uint32_t label : script_.labels()) Visit(label, kUnknownDepth);
  }

  void ToLabel(const std::optional<size_t>& target, int depth) {
    if (target) return Visit(*target, depth);
    if ((defaults_done_ & Bit(depth)) != 0) return;
    defaults_done_ |= Bit(depth);
    for (const uint32_t label : defaults_) Visit(label, depth);
  }

  // Depth 5 becomes 6, and 6 becomes unknown. Unknown stays unknown, which keeps recursive scripts
  // within the slots.
  static int Deeper(int depth) {
    return depth == kUnknownDepth || depth >= kMaxDepth ? kUnknownDepth : depth + 1;
  }

  void NoCallPending(size_t line, bool drop) {
    if (std::find(reported_.begin(), reported_.end(), line) != reported_.end()) return;
    reported_.push_back(line);
    findings_.Add(line, 0, script_.line(line).size(), Kind::kStrayReturn,
                  std::string(drop ? "a drop" : "a return") +
                      " with no call pending, reached from the first line: the program ends "
                      "with \"" +
                      ShownMessage(rt::kStrayReturnMessage) + "\"");
  }

  void Follow(size_t line, int depth) {
    const Control c = ControlOf(script_, line);
    switch (c.pass) {
      case Pass::kStop:
        return;
      case Pass::kNext:
        return Visit(line + 1, depth);
      case Pass::kJump:
        return ToLabel(c.target, depth);
      case Pass::kCall:
        ToLabel(c.target, Deeper(depth));
        return Visit(line + 1, depth);
      case Pass::kReturn:
      case Pass::kDrop:
        if (depth == 0) return NoCallPending(line, c.pass == Pass::kDrop);
        // A return goes back behind its call, which that call's flow follows.
        if (c.pass == Pass::kDrop) Visit(line + 1, depth == kUnknownDepth ? depth : depth - 1);
        return;
      case Pass::kAnyJump:
        return AnyLabel();
      case Pass::kAnyCall:
      case Pass::kComputed:
        AnyLabel();
        return Visit(line + 1, depth);
    }
  }

  const Script& script_;
  const std::vector<uint32_t>& defaults_;
  Findings& findings_;
  std::vector<uint8_t> depths_;
  std::vector<uint32_t> pending_;  // line * kDepthSlots + depth slot
  std::vector<size_t> reported_;   // lines of returns with no call pending (few)
  bool any_label_done_ = false;
  uint8_t defaults_done_ = 0;  // by depth bit
};

// --- compact tables ---

// A hash table of 64-bit keys (never ~0) to 32-bit values, open addressing with linear
// probing: 12 bytes a slot, no allocation an entry.
class FlatMap {
 public:
  // The value of `key`, inserted as `fresh` when it is not there yet.
  uint32_t& At(uint64_t key, uint32_t fresh) {
    if ((size_ + 1) * 4 > keys_.size() * 3) Grow();
    size_t slot = Slot(key);
    while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & (keys_.size() - 1);
    if (keys_[slot] == kEmpty) {
      keys_[slot] = key;
      values_[slot] = fresh;
      ++size_;
    }
    return values_[slot];
  }
  const uint32_t* Find(uint64_t key) const {
    if (keys_.empty()) return nullptr;
    for (size_t slot = Slot(key); keys_[slot] != kEmpty; slot = (slot + 1) & (keys_.size() - 1)) {
      if (keys_[slot] == key) return &values_[slot];
    }
    return nullptr;
  }
  uint32_t* Find(uint64_t key) {
    return const_cast<uint32_t*>(static_cast<const FlatMap*>(this)->Find(key));
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (size_t slot = 0; slot < keys_.size(); ++slot) {
      if (keys_[slot] != kEmpty) visit(keys_[slot], values_[slot]);
    }
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  size_t Slot(uint64_t key) const {
    key ^= key >> 29;
    key *= 0xBF58476D1CE4E5B9u;
    key ^= key >> 32;
    return static_cast<size_t>(key) & (keys_.size() - 1);
  }
  void Grow() {
    std::vector<uint64_t> keys(std::max<size_t>(16, keys_.size() * 2), kEmpty);
    std::vector<uint32_t> values(keys.size());
    keys.swap(keys_);
    values.swap(values_);
    size_ = 0;
    for (size_t slot = 0; slot < keys.size(); ++slot) {
      if (keys[slot] != kEmpty) At(keys[slot], values[slot]);
    }
  }
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> values_;
  size_t size_ = 0;
};

// A hash table of numbers (never kEmpty) that are found by what they stand for: the user
// gives a number's hash and says which number it looks for. 4 bytes a slot, no allocation an
// entry.
class IdTable {
 public:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  // The slot of the number that `same` picks among those with `hash`, or the empty slot
  // where one goes: a caller that fills it calls Filled. `hash_of` gives the hash of any
  // number held.
  template <typename Same, typename HashOf>
  uint32_t& Slot(uint64_t hash, Same same, HashOf hash_of) {
    if ((size_ + 1) * 4 > slots_.size() * 3) Grow(hash_of);
    size_t slot = Index(hash);
    while (slots_[slot] != kEmpty && !same(slots_[slot])) slot = (slot + 1) & (slots_.size() - 1);
    return slots_[slot];
  }
  void Filled() { ++size_; }

 private:
  size_t Index(uint64_t hash) const {
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 32;
    return static_cast<size_t>(hash) & (slots_.size() - 1);
  }
  template <typename HashOf>
  void Grow(HashOf hash_of) {
    std::vector<uint32_t> slots(std::max<size_t>(16, slots_.size() * 2), kEmpty);
    slots.swap(slots_);
    for (const uint32_t id : slots) {
      if (id == kEmpty) continue;
      size_t slot = Index(hash_of(id));
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = id;
    }
  }
  std::vector<uint32_t> slots_;
  size_t size_ = 0;
};

// --- the windows ---

// Window states, each kept once, so that a line holds only its state's number.
class WindowsTable {
 public:
  explicit WindowsTable(std::vector<Flow::Stacked>& stacked) : stacked_(stacked) {}

  WindowsId Open(WindowsId below, const Window& w) {
    uint32_t& slot = ids_.Slot(
        Key(below, w),
        [&](uint32_t id) {
          const Flow::Stacked& s = stacked_[id - kFirstStacked];
          return s.below == below && s.window() == w;
        },
        [this](uint32_t id) {
          const Flow::Stacked& s = stacked_[id - kFirstStacked];
          return Key(s.below, s.window());
        });
    if (slot != IdTable::kEmpty) return slot;
    slot = static_cast<WindowsId>(stacked_.size()) + kFirstStacked;
    ids_.Filled();
    stacked_.push_back(Flow::Stacked::Of(below, Count(below) + 1, w));
    return slot;
  }
  WindowsId Below(WindowsId id) const {
    return id >= kFirstStacked ? stacked_[id - kFirstStacked].below : id;
  }
  uint32_t Count(WindowsId id) const {
    return id >= kFirstStacked ? stacked_[id - kFirstStacked].count : 0;
  }
  Window Current(WindowsId id) const {
    return id >= kFirstStacked ? stacked_[id - kFirstStacked].window() : Window{};
  }

 private:
  static uint64_t Key(WindowsId below, const Window& w) {
    uint64_t key = below;
    for (const uint64_t v : {uint64_t(w.left), uint64_t(w.top), uint64_t(w.width),
                             uint64_t(w.height), uint64_t(w.opened_at)}) {
      key = key * 1000003u ^ v;
    }
    return key;
  }

  std::vector<Flow::Stacked>& stacked_;
  IdTable ids_;  // the states
};

// Two flows meet: the same windows, or not known.
WindowsId Join(WindowsId a, WindowsId b) {
  if (a == kNoWindows || a == b) return b;
  if (b == kNoWindows) return a;
  return kUnknownWindows;
}

// The windows after line `i`, given those before it.
WindowsId AfterLine(const Script& script, size_t i, WindowsId before, WindowsTable& table) {
  const Text line = script.line(i);
  if (before == kUnknownWindows) return before;
  if (!line.empty() && line[0] == '%') return kUnknownWindows;
  if (line.size() < 2 || line[0] != '`') return before;
  if (HasExpansion(line)) return kUnknownWindows;
  // Closes up to `count` windows (0 means 256), as the close commands do.
  const auto closed = [&table](WindowsId state, unsigned count) {
    if (count == 0) count = 256;
    while (count-- > 0 && state != kPageOnly) state = table.Below(state);
    return state;
  };
  LineArguments args(line);
  switch (args.SubLetter()) {
    case rt::kWindowClose:
    case rt::kWindowForget: {
      const LineArguments::Value n = args.Next(1, 1, true);
      return n.known ? closed(before, Low(n.value)) : kUnknownWindows;
    }
    case rt::kWindowShrink:
      return closed(before, 1);
    case rt::kWindowNothing:
    case rt::kWindowMenu:
      return before;
    default: {
      const std::optional<Window> opened = OpenedWindow(line, i, table.Current(before));
      if (!opened || table.Count(before) >= kMaxWindows) return kUnknownWindows;
      return table.Open(before, *opened);
    }
  }
}

// The callee of a computed call (any label), and of a call to a missing name (the default
// labels), in place of a label line.
constexpr uint32_t kAnyLabelEntry = UINT32_MAX;
constexpr uint32_t kDefaultsEntry = UINT32_MAX - 1;

// The windows before each line, followed through calls: a subroutine is followed once for
// each window state it is entered with (a context), and the state at its returns goes back
// behind each of its calls. The main flow, with no call pending, is context 0. Without
// `follow_calls`, a call's subroutine is followed as part of the caller's flow and the state
// behind a call is not known.
class WindowFlow {
 public:
  WindowFlow(const Script& script, const std::vector<uint32_t>& defaults,
             const std::vector<uint8_t>& depths, Flow& flow, bool follow_calls, size_t budget)
      : script_(script),
        defaults_(defaults),
        depths_(depths),
        table_(flow.stacked_),
        windows_(flow.windows_),
        follow_calls_(follow_calls),
        budget_(budget) {}

  // False when it takes more steps than the budget.
  bool Run() {
    windows_.assign(script_.size(), kNoWindows);
    contexts_.emplace_back(0, kPageOnly);
    Merge(0, 0, kPageOnly);
    while (!pending_.empty()) {
      if (steps_ > budget_) return false;
      const uint64_t node = pending_.back();
      pending_.pop_back();
      Process(static_cast<uint32_t>(node >> 32), static_cast<uint32_t>(node));
    }
    // Each line draws in what any context has there.
    for (size_t c = 1; c < contexts_.size(); ++c) {
      const Context& context = contexts_[c];
      for (uint32_t k = 0; k < context.room; ++k) {
        const WindowsId state = pool_[context.at + k];
        if (state == kNoWindows) continue;
        WindowsId& line = windows_[context.first + k];
        line = Join(line, state);
      }
    }
    far_.ForEach([this](uint64_t node, WindowsId state) {
      WindowsId& line = windows_[static_cast<uint32_t>(node)];
      line = Join(line, state);
    });
    return true;
  }

 private:
  struct Context {
    Context(uint32_t e, WindowsId state) : entry(e), entry_state(state) {}
    uint32_t entry;                    // the label line called, kAnyLabelEntry or kDefaultsEntry
    WindowsId entry_state;             // the windows at the calls
    WindowsId returned = kNoWindows;   // at its returns, joined
    WindowsId any_label = kNoWindows;  // at its computed jumps, joined
    WindowsId defaults = kNoWindows;   // at its jumps to missing names, joined
    uint32_t callers = kEnd;           // the newest of its callers, a chain through links_
    uint32_t drops = kEnd;             // the newest drop line reached in it, the same
    uint32_t older = kEnd;             // the next older context of the same entry
    // The windows before lines first .. first + room - 1 in it, from pool_[at] on
    // (kNoWindows for a line it does not reach); lines far from those are in far_.
    uint32_t first = 0, at = 0, room = 0;
    uint32_t used = 0;  // slots of the run that hold windows
    bool has_far = false;
  };
  // A caller (a call line and its context) or a drop line (and no context), and the next
  // older one of the same context.
  struct Link {
    uint32_t line, context, next;
  };
  static constexpr uint32_t kEnd = UINT32_MAX;

  static uint64_t Node(uint32_t context, size_t line) {
    return (static_cast<uint64_t>(context) << 32) | line;
  }
  WindowsId Get(uint32_t context, size_t line) const {
    if (context == 0) return windows_[line];
    const Context& c = contexts_[context];
    if (c.has_far) {
      if (const uint32_t* found = far_.Find(Node(context, line))) return *found;
    }
    return line >= c.first && line - c.first < c.room ? pool_[c.at + (line - c.first)] : kNoWindows;
  }

  // Where a context other than the main one keeps the windows before `line`. Its lines are
  // mostly near each other (a subroutine's), so it keeps them in a run of slots, which
  // grows to take in a line near it (moving to the pool's end unless it is there already);
  // a line that would leave most of the run empty goes in the table of far lines.
  WindowsId& Slot(uint32_t context, uint32_t line) {
    Context& c = contexts_[context];
    if (c.has_far) {
      if (uint32_t* found = far_.Find(Node(context, line))) return *found;
    }
    if (line >= c.first && line - c.first < c.room) {
      WindowsId& slot = pool_[c.at + (line - c.first)];
      c.used += slot == kNoWindows;
      return slot;
    }
    const uint32_t low = c.room == 0 ? line : std::min(c.first, line);
    const uint32_t high = c.room == 0 ? line + 1 : std::max(c.first + c.room, line + 1);
    if (high - low > 2 * c.used + kRunSlack) {
      c.has_far = true;
      return far_.At(Node(context, line), kNoWindows);
    }
    const uint32_t room = std::max(kRunSlack, 2 * (high - low));
    if (line >= c.first && c.room > 0 && c.at + c.room == pool_.size()) {
      pool_.resize(c.at + room, kNoWindows);  // it grows where it lies
    } else {
      // Room on the side it grows towards.
      const uint32_t first = line >= c.first ? low : high > room ? high - room : 0;
      const uint32_t at = static_cast<uint32_t>(pool_.size());
      pool_.resize(pool_.size() + room, kNoWindows);
      std::copy_n(pool_.begin() + c.at, c.room, pool_.begin() + at + (c.first - first));
      c.first = first;
      c.at = at;
    }
    c.room = room;
    ++c.used;
    return pool_[c.at + (line - c.first)];
  }

  void Merge(uint32_t context, size_t line, WindowsId state) {
    if (line >= script_.size() || state == kNoWindows) return;
    ++steps_;
    WindowsId& slot = context == 0 ? windows_[line] : Slot(context, static_cast<uint32_t>(line));
    const WindowsId joined = Join(slot, state);
    if (joined == slot) return;
    slot = joined;
    pending_.push_back(Node(context, line));
  }

  // Computed jumps reach every label, jumps to missing names every default label: each
  // context keeps what reaches them, which changes at most twice.
  void MergeAnyLabel(uint32_t context, WindowsId state) {
    const WindowsId joined = Join(contexts_[context].any_label, state);
    if (joined == contexts_[context].any_label) return;
    contexts_[context].any_label = joined;
    for (const uint32_t label : script_.labels()) Merge(context, label, joined);
  }
  void MergeDefaults(uint32_t context, WindowsId state) {
    const WindowsId joined = Join(contexts_[context].defaults, state);
    if (joined == contexts_[context].defaults) return;
    contexts_[context].defaults = joined;
    for (const uint32_t label : defaults_) Merge(context, label, joined);
  }
  void MergeEntry(uint32_t context, uint32_t entry, WindowsId state) {
    if (entry == kAnyLabelEntry) return MergeAnyLabel(context, state);
    if (entry == kDefaultsEntry) return MergeDefaults(context, state);
    Merge(context, entry, state);
  }

  uint32_t ContextFor(uint32_t entry, WindowsId state) {
    uint32_t& newest = by_entry_.Slot(
        entry, [&](uint32_t id) { return contexts_[id].entry == entry; },
        [this](uint32_t id) { return contexts_[id].entry; });
    uint32_t known = 0;
    for (uint32_t id = newest; id != IdTable::kEmpty; id = contexts_[id].older) {
      known += contexts_[id].entry_state != kUnknownWindows;
    }
    if (known >= kMaxEntriesPerSubroutine) state = kUnknownWindows;
    for (uint32_t id = newest; id != IdTable::kEmpty; id = contexts_[id].older) {
      if (contexts_[id].entry_state == state) return id;
    }
    const uint32_t id = static_cast<uint32_t>(contexts_.size());
    if (newest == IdTable::kEmpty) by_entry_.Filled();
    contexts_.emplace_back(entry, state);
    contexts_.back().older = newest;
    newest = id;
    return id;
  }

  void Call(uint32_t context, size_t line, uint32_t entry, WindowsId state) {
    if (!follow_calls_) {
      MergeEntry(context, entry, state);
      return Merge(context, line + 1, kUnknownWindows);
    }
    const uint32_t callee = ContextFor(entry, state);
    MergeEntry(callee, entry, contexts_[callee].entry_state);
    links_.push_back({static_cast<uint32_t>(line), context, contexts_[callee].callers});
    contexts_[callee].callers = static_cast<uint32_t>(links_.size() - 1);
    Merge(context, line + 1, contexts_[callee].returned);
    for (uint32_t k = contexts_[callee].drops; k != kEnd; k = links_[k].next) {
      const uint32_t drop = links_[k].line;
      Merge(context, drop + 1, AfterLine(script_, drop, Get(callee, drop), table_));
    }
  }

  void Return(uint32_t context, WindowsId state) {
    if (context == 0 || !follow_calls_) return;  // no call pending: the run ends
    const WindowsId joined = Join(contexts_[context].returned, state);
    if (joined == contexts_[context].returned) return;
    contexts_[context].returned = joined;
    for (uint32_t k = contexts_[context].callers; k != kEnd; k = links_[k].next) {
      Merge(links_[k].context, links_[k].line + 1, joined);
    }
  }

  // A drop goes on behind it in the flow of the call it drops.
  void Drop(uint32_t context, size_t line, WindowsId state) {
    if (!follow_calls_) {
      if ((depths_[line] & ~Walker::Bit(0)) != 0) Merge(context, line + 1, state);
      return;
    }
    if (context == 0) return;
    links_.push_back({static_cast<uint32_t>(line), 0, contexts_[context].drops});
    contexts_[context].drops = static_cast<uint32_t>(links_.size() - 1);
    for (uint32_t k = contexts_[context].callers; k != kEnd; k = links_[k].next) {
      Merge(links_[k].context, line + 1, state);
    }
  }

  void Process(uint32_t context, size_t line) {
    const WindowsId after = AfterLine(script_, line, Get(context, line), table_);
    const Control c = ControlOf(script_, line);
    switch (c.pass) {
      case Pass::kStop:
        return;
      case Pass::kNext:
        return Merge(context, line + 1, after);
      case Pass::kJump:
        if (c.target) return Merge(context, *c.target, after);
        return MergeDefaults(context, after);
      case Pass::kCall:
        return Call(context, line, c.target ? static_cast<uint32_t>(*c.target) : kDefaultsEntry,
                    after);
      case Pass::kAnyCall:
        return Call(context, line, kAnyLabelEntry, after);
      case Pass::kReturn:
        return Return(context, after);
      case Pass::kDrop:
        return Drop(context, line, after);
      case Pass::kAnyJump:
        return MergeAnyLabel(context, after);
      case Pass::kComputed:
        MergeAnyLabel(context, after);
        Merge(context, line + 1, after);
        if (follow_calls_) {
          Call(context, line, kAnyLabelEntry, after);
          Return(context, after);
          Drop(context, line, after);
        }
        return;
    }
  }

  const Script& script_;
  const std::vector<uint32_t>& defaults_;
  const std::vector<uint8_t>& depths_;
  WindowsTable table_;
  std::vector<WindowsId>& windows_;  // of context 0 while it runs; at the end, of all
  std::deque<Context> contexts_;
  std::vector<WindowsId> pool_;  // the runs of the contexts other than the main one
  FlatMap far_;                  // context << 32 | line -> windows, lines outside the runs
  std::vector<Link> links_;
  IdTable by_entry_;  // the newest context of each entry
  std::vector<uint64_t> pending_;
  bool follow_calls_;
  size_t budget_;
  size_t steps_ = 0;
};

}  // namespace

// The arguments must be read in the order top, left, width, height, as the reader moves along the
// line. Left has to be settled before the width is read, because the default width depends on it.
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
  // The default is the room to the right: on 80 columns, left 18 gives 62.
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
  // Centring needs the final width, so it waits until here: width 41 on 80 columns gives left 19.
  if (centred) w.left = (kScreenColumns - w.width) / 2;
  // Cuts the window to the page: left 60 with width 30 on 80 columns keeps 20. Left and top were
  // limited to the last column and row, so the upper bounds are at least 1, as std::clamp
  // requires.
  w.width = std::clamp(w.width, 1, kScreenColumns - w.left);
  w.height = std::clamp(w.height, 1, kScreenRows - w.top);
  return w;
}

WindowState Flow::WindowsBefore(size_t line) const {
  WindowsId id = reached_[line] ? windows_[line] : kUnknownWindows;
  if (id == kNoWindows || id == kUnknownWindows) return {false, {}};
  WindowState state;
  for (; id >= kFirstStacked; id = stacked_[id - kFirstStacked].below) {
    state.stack.push_back(stacked_[id - kFirstStacked].window());
  }
  std::reverse(state.stack.begin(), state.stack.end());
  return state;
}

Flow FollowFlow(const Script& script, Findings& findings) {
  const std::vector<uint32_t> defaults = DefaultTargets(script);
  Walker walker(script, defaults, findings);
  walker.Run();
  Flow flow;
  flow.reached_.resize(script.size());
  for (size_t i = 0; i < script.size(); ++i) flow.reached_[i] = walker.depths()[i] != 0;
  // Following each subroutine for each state it is entered with is bounded by a budget of
  // steps a line; a script that needs more (thousands of subroutines that each reach every
  // label, say) is followed without carrying the windows back from calls.
  const size_t budget = 32 * (script.size() + script.labels().size()) + 65536;
  if (!WindowFlow(script, defaults, walker.depths(), flow, /*follow_calls=*/true, budget).Run()) {
    flow.stacked_.clear();
    WindowFlow(script, defaults, walker.depths(), flow, false, SIZE_MAX).Run();
  }
  return flow;
}

}  // namespace check
