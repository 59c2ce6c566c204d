#include "hosts/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace hosts {

namespace {

// Events waiting for the program beyond this are dropped: a program that never looks at
// its input must not make the host's memory grow.
constexpr size_t kMaxQueuedEvents = 256;
constexpr char kEsc = '\033';
constexpr size_t kMaxSequence = 32;  // a longer unfinished sequence is not one
constexpr int kWheelBit = 64, kMotionBit = 32;

// xterm's modified keys carry the modifiers as a parameter, 1 + Shift 1 + Alt 2 + Ctrl 4:
// Ctrl alone (5) gives the Ctrl key where the PC has one, the others the plain key.
constexpr int kFirstModifier = 2, kLastModifier = 8, kCtrlModifier = 5;

struct ModifiedKey {
  TerminalKey plain, ctrl;
};

// `before` + modifier + `after` for every modifier.
void AddModifiedForms(std::vector<KeyString>& forms, const std::string& before,
                      const std::string& after, ModifiedKey key) {
  for (int m = kFirstModifier; m <= kLastModifier; ++m) {
    forms.push_back(
        {before + std::to_string(m) + after, m == kCtrlModifier ? key.ctrl : key.plain});
  }
}

// The arrows, Home and End: CSI and SS3 (either cursor-key mode), and CSI 1;m X.
void AddCursorKeyForms(std::vector<KeyString>& forms) {
  struct Final {
    char final;
    ModifiedKey key;
  };
  constexpr Final kLetters[] = {
      {'A', {TerminalKey::kUp, TerminalKey::kCtrlUp}},
      {'B', {TerminalKey::kDown, TerminalKey::kCtrlDown}},
      {'C', {TerminalKey::kRight, TerminalKey::kCtrlRight}},
      {'D', {TerminalKey::kLeft, TerminalKey::kCtrlLeft}},
      {'H', {TerminalKey::kHome, TerminalKey::kCtrlHome}},
      {'F', {TerminalKey::kEnd, TerminalKey::kCtrlEnd}},
  };
  for (const Final& f : kLetters) {
    forms.push_back({std::string("\033[") + f.final, f.key.plain});
    forms.push_back({std::string("\033O") + f.final, f.key.plain});
    AddModifiedForms(forms, "\033[1;", std::string(1, f.final), f.key);
  }
}

// The VT220 editing keys, CSI n ~ and CSI n;m ~ (Home also as 1 or 7 and End as 4 or 8,
// as the Linux console and rxvt send them).
void AddEditingKeyForms(std::vector<KeyString>& forms) {
  struct Tilde {
    int number;
    ModifiedKey key;
  };
  constexpr Tilde kTildes[] = {
      {1, {TerminalKey::kHome, TerminalKey::kCtrlHome}},
      {2, {TerminalKey::kInsert, TerminalKey::kInsert}},
      {3, {TerminalKey::kDelete, TerminalKey::kDelete}},
      {4, {TerminalKey::kEnd, TerminalKey::kCtrlEnd}},
      {5, {TerminalKey::kPageUp, TerminalKey::kCtrlPageUp}},
      {6, {TerminalKey::kPageDown, TerminalKey::kCtrlPageDown}},
      {7, {TerminalKey::kHome, TerminalKey::kCtrlHome}},
      {8, {TerminalKey::kEnd, TerminalKey::kCtrlEnd}},
  };
  for (const Tilde& t : kTildes) {
    const std::string n = std::to_string(t.number);
    forms.push_back({"\033[" + n + "~", t.key.plain});
    AddModifiedForms(forms, "\033[" + n + ";", "~", t.key);
  }
}

// F1 to F12 and their Shift (F13 to F24) and Ctrl (F25 to F36) forms: CSI n ~, with SS3 P
// to S and CSI 1;m P to S for F1 to F4, and the Linux console's CSI [ A to E for F1 to F5.
void AddFunctionKeyForms(std::vector<KeyString>& forms) {
  constexpr int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int f = 1; f <= 12; ++f) {
    const std::string n = std::to_string(kFunctionNumbers[f - 1]);
    forms.push_back({"\033[" + n + "~", FunctionKey(f)});
    forms.push_back({"\033[" + n + ";2~", FunctionKey(f + 12)});
    forms.push_back({"\033[" + n + ";5~", FunctionKey(f + 24)});
    if (f <= 4) {
      const char letter = static_cast<char>('P' + f - 1);
      forms.push_back({std::string("\033O") + letter, FunctionKey(f)});
      forms.push_back({std::string("\033[1;2") + letter, FunctionKey(f + 12)});
      forms.push_back({std::string("\033[1;5") + letter, FunctionKey(f + 24)});
    }
    if (f <= 5)
      forms.push_back({std::string("\033[[") + static_cast<char>('A' + f - 1), FunctionKey(f)});
  }
}

// The key strings xterm and its kin send, beside terminfo's.
std::vector<KeyString> XtermForms() {
  std::vector<KeyString> forms;
  AddCursorKeyForms(forms);
  AddEditingKeyForms(forms);
  AddFunctionKeyForms(forms);
  forms.push_back({"\033[Z", TerminalKey::kBackTab});
  forms.push_back({"\033OM", TerminalKey::kEnter});
  return forms;
}

bool IsDigits(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

KeyDecoder::KeyDecoder(const TerminalCaps& caps, bool users_pointer)
    : keys_(caps.keys),
      x10_mouse_(!caps.mouse_on.empty()),
      typed_upper_(caps.typed_upper),
      mouse_(users_pointer) {}

std::vector<KeyString> KeyTable(std::vector<KeyString> terminfo_keys) {
  std::vector<KeyString> table = std::move(terminfo_keys);
  for (KeyString& form : XtermForms()) table.push_back(std::move(form));
  std::ranges::stable_sort(table, [](const KeyString& a, const KeyString& b) {
    return a.bytes.size() > b.bytes.size();
  });
  return table;
}

// The table is made when the first sequence comes or the host first waits for a key (after
// the first frame has gone out), not at start: the first screen does not wait for it.
void KeyDecoder::MakeTable() {
  if (table_made_) return;
  table_made_ = true;
  keys_ = KeyTable(std::move(keys_));
  // The first string in that order that begins what is held is the longest such: a search
  // a length among the strings sorted by their bytes (equal ones in the table's order). A
  // longer one may come when what is held begins a string: the strings it begins follow
  // it in that sorting.
  sorted_.resize(keys_.size());
  lengths_.clear();
  for (size_t i = 0; i < keys_.size(); ++i) {
    sorted_[i] = static_cast<uint16_t>(i);
    const size_t length = keys_[i].bytes.size();
    if (lengths_.empty() || lengths_.back() != length) lengths_.push_back(length);
  }
  std::ranges::sort(sorted_, [this](uint16_t a, uint16_t b) {
    const int order = keys_[a].bytes.compare(keys_[b].bytes);
    return order != 0 ? order < 0 : a < b;
  });
}

// The first place in sorted_ whose string is not before `bytes`.
size_t KeyDecoder::SortedFrom(std::string_view bytes) const {
  const auto at = std::ranges::lower_bound(sorted_, bytes, std::less<>(), [this](uint16_t i) {
    return std::string_view(keys_[i].bytes);
  });
  return static_cast<size_t>(at - sorted_.begin());
}

void KeyDecoder::Feed(std::string_view bytes, std::deque<InputEvent>& out) {
  held_.append(bytes);
  Decode(false, out);
}

void KeyDecoder::Flush(std::deque<InputEvent>& out) { Decode(true, out); }

void KeyDecoder::Decode(bool final, std::deque<InputEvent>& out) {
  while (!held_.empty()) {
    if (DecodeOne(final, out) == Step::kWait) return;
  }
}

void KeyDecoder::Key(std::optional<uint16_t> key, std::deque<InputEvent>& out) {
  if (key) out.push_back(KeyEvent(*key));
}

// Decodes the key at the start of what is held, and takes its bytes; kWait (taking
// nothing) when they may be the start of a longer sequence and `final` is not set.
KeyDecoder::Step KeyDecoder::DecodeOne(bool final, std::deque<InputEvent>& out) {
  const auto lead = static_cast<unsigned char>(held_[0]);
  if (lead == kEsc) return DecodeEscape(final, out);
  if (lead < 0x80) {
    held_.erase(0, 1);
    Key(BiosKeyForCharacter(lead), out);
    return Step::kDone;
  }
  if (!typed_upper_.empty()) {  // one byte a character, as the terminal's set has it
    held_.erase(0, 1);
    const char32_t c = typed_upper_[lead - 0x80];
    if (c != 0) Key(BiosKeyForCharacter(c), out);
    return Step::kDone;
  }
  return DecodeUtf8(final, out);
}

// A character of two to four bytes; a byte that cannot begin one is dropped, and so is a
// character cut short, an overlong form (another way to write a shorter one: Esc or 'A'
// in three bytes), a surrogate and a number past Unicode's end.
KeyDecoder::Step KeyDecoder::DecodeUtf8(bool final, std::deque<InputEvent>& out) {
  const auto lead = static_cast<unsigned char>(held_[0]);
  const size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead >= 0xF5) {
    held_.erase(0, 1);
    return Step::kDone;
  }
  char32_t c = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if (k >= held_.size()) {
      if (!final) return Step::kWait;
      held_.erase(0, k);
      return Step::kDone;
    }
    const auto next = static_cast<unsigned char>(held_[k]);
    if ((next & 0xC0) != 0x80) {
      held_.erase(0, k);
      return Step::kDone;
    }
    c = (c << 6) | (next & 0x3F);
  }
  held_.erase(0, length);
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // by length
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Step::kDone;
  Key(BiosKeyForCharacter(c), out);
  return Step::kDone;
}

KeyDecoder::Step KeyDecoder::DecodeEscape(bool final, std::deque<InputEvent>& out) {
  MakeTable();
  const std::string_view held = held_;
  if (held.starts_with("\033[<")) return DecodeSgrMouse(final, out);
  if (x10_mouse_ && held.starts_with("\033[M")) return DecodeX10Mouse(final, out);
  size_t next = SortedFrom(held);
  while (next < sorted_.size() && keys_[sorted_[next]].bytes == held) ++next;
  const bool longer_possible =
      next < sorted_.size() && std::string_view(keys_[sorted_[next]].bytes).starts_with(held);
  std::optional<TerminalKey> found;
  size_t found_length = 0;
  for (const size_t length : lengths_) {  // longest first
    if (length > held.size()) continue;
    const std::string_view start = held.substr(0, length);
    const size_t at = SortedFrom(start);
    if (at < sorted_.size() && keys_[sorted_[at]].bytes == start) {
      found = keys_[sorted_[at]].key;
      found_length = length;
      break;
    }
  }
  if (found) {
    if (longer_possible && !final) return Step::kWait;
    held_.erase(0, found_length);
    Key(BiosKeyForTerminalKey(*found), out);
    return Step::kDone;
  }
  if (const std::optional<Step> step = SkipControlSequence(final)) return *step;
  if ((held.size() == 1 || longer_possible) && !final) return Step::kWait;
  held_.erase(0, 1);  // Esc itself; what follows is decoded on its own
  Key(BiosKeyForCharacter(0x1B), out);
  return Step::kDone;
}

// A control sequence no key table names (CSI or SS3) is taken whole, so that its bytes do
// not arrive as typed characters: kDone once taken, kWait while it may go on; nothing where
// what is held is none.
std::optional<KeyDecoder::Step> KeyDecoder::SkipControlSequence(bool final) {
  const std::string_view held = held_;
  if (held.size() < 2 || (held[1] != '[' && held[1] != 'O')) return std::nullopt;
  size_t end = 2;
  if (held[1] == '[') {
    while (end < held.size() && held[end] >= 0x20 && held[end] <= 0x3F) ++end;
  }
  if (end < held.size() && held[end] >= 0x40 && held[end] <= 0x7E) {
    held_.erase(0, end + 1);
    return Step::kDone;
  }
  if (end == held.size() && end < kMaxSequence && !final) return Step::kWait;
  return std::nullopt;
}

// ESC [ < button ; column ; row M (press or motion) or m (release), 1-based.
KeyDecoder::Step KeyDecoder::DecodeSgrMouse(bool final, std::deque<InputEvent>& out) {
  const size_t end = held_.find_first_of("Mm", 3);
  if (end == std::string::npos) {
    const bool plausible = held_.size() < kMaxSequence &&
                           held_.find_first_not_of("0123456789;", 3) == std::string::npos;
    if (plausible && !final) return Step::kWait;
    held_.erase(0, 3);
    return Step::kDone;
  }
  const std::string fields = held_.substr(3, end - 3);
  const bool release = held_[end] == 'm';
  held_.erase(0, end + 1);
  const size_t first = fields.find(';');
  const size_t second = first == std::string::npos ? first : fields.find(';', first + 1);
  if (second == std::string::npos) return Step::kDone;
  const std::string_view b(fields.data(), first);
  const std::string_view x(fields.data() + first + 1, second - first - 1);
  const std::string_view y(fields.data() + second + 1, fields.size() - second - 1);
  if (b.empty() || x.empty() || y.empty() || !IsDigits(b) || !IsDigits(x) || !IsDigits(y) ||
      b.size() > 4 || x.size() > 5 || y.size() > 5) {
    return Step::kDone;
  }
  const int button = std::stoi(std::string(b));
  const int column = std::stoi(std::string(x)) - 1;
  const int row = std::stoi(std::string(y)) - 1;
  const bool wheel = (button & kWheelBit) != 0;
  const bool motion = (button & kMotionBit) != 0;
  const bool left = (button & 3) == 0 && !wheel && !motion;
  const int steps = wheel && !release && (button & 3) < 2 ? ((button & 3) == 0 ? -1 : 1) : 0;
  mouse_.Report(column, row, left && !release, left && release, out, steps);
  return Step::kDone;
}

// ESC [ M, then button, column and row, each plus 32 (1-based).
KeyDecoder::Step KeyDecoder::DecodeX10Mouse(bool final, std::deque<InputEvent>& out) {
  if (held_.size() < 6) {
    if (!final) return Step::kWait;
    held_.erase(0, 3);
    return Step::kDone;
  }
  const int button = static_cast<unsigned char>(held_[3]) - 32;
  const int column = static_cast<unsigned char>(held_[4]) - 33;
  const int row = static_cast<unsigned char>(held_[5]) - 33;
  held_.erase(0, 6);
  const bool wheel = (button & kWheelBit) != 0;
  const bool motion = (button & kMotionBit) != 0;
  const bool press = (button & 3) == 0 && !wheel && !motion;
  const bool release = (button & 3) == 3 && !wheel && !motion;
  const int steps = wheel && (button & 3) < 2 ? ((button & 3) == 0 ? -1 : 1) : 0;
  mouse_.Report(column, row, press, release, out, steps);
  return Step::kDone;
}

TerminalInput::TerminalInput(int fd, const TerminalCaps& caps, bool users_pointer,
                             std::optional<char> suspend)
    : fd_(fd), decoder_(caps, users_pointer), suspend_(suspend) {}

// The suspend character never reaches the decoder: it is noted, and the host acts on it.
void TerminalInput::Feed(std::string_view bytes, std::deque<InputEvent>& events) {
  if (!suspend_ || bytes.find(*suspend_) == std::string_view::npos) {
    return decoder_.Feed(bytes, events);
  }
  std::string kept(bytes);
  std::erase(kept, *suspend_);
  suspend_seen_ = true;
  decoder_.Feed(kept, events);
}

void TerminalInput::ReadAvailable() {
  std::deque<InputEvent> events;
  bool more_expected = false;  // the terminal said it has more
  for (;;) {
    char buffer[512];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      // No key string, mouse report or UTF-8 character holds the byte: it is the key.
      const std::string_view bytes(buffer, static_cast<size_t>(n));
      const size_t quit = bytes.find(kQuitCharacter);
      Feed(bytes.substr(0, quit), events);
      more_expected = false;
      if (quit != std::string_view::npos) {
        quit_ = true;
        break;
      }
      // A short read took all there was; the next wait's poll sees what comes after.
      if (static_cast<size_t>(n) < sizeof buffer && !decoder_.waiting()) break;
      continue;
    }
    if (!decoder_.waiting() || more_expected) break;
    pollfd fd{fd_, POLLIN, 0};
    if (poll(&fd, 1, kEscapeDelayMs) <= 0 || (fd.revents & POLLIN) == 0) break;
    more_expected = true;
  }
  if (decoder_.waiting() && !more_expected) decoder_.Flush(events);
  Push(events);
}

void TerminalInput::Take(std::string_view bytes) {
  std::deque<InputEvent> events;
  const size_t quit = bytes.find(kQuitCharacter);
  Feed(bytes.substr(0, quit), events);
  if (quit != std::string_view::npos) quit_ = true;
  Push(events);
}

void TerminalInput::Push(std::deque<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (queue_.size() < kMaxQueuedEvents) queue_.push_back(event);
  }
}

}  // namespace hosts
