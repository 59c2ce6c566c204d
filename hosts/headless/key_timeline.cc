/*
 * Turns a --keys script into a list of timed input and dump events. ParseKeyTimeline walks the
 * script and gives quoted text to ParseQuoted and other words to ParseWord; both add events
 * through one TimelineBuilder, whose `now` is moved by wait: tokens. The list is sorted by place
 * at the end and handed over only when the entire script was read, so a failed parse leaves the
 * caller's timeline as it was.
 */
#include "hosts/headless/key_timeline.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <utility>

#include "pc/cp437.h"
#include "pc/keyboard.h"

namespace hosts {

namespace {

// Places saturate here, far beyond any run's time limit, so long waits cannot overflow.
constexpr int64_t kLatestPlace = INT64_MAX / 4;
// Nine digits of seconds are below 10^15 microseconds. That fits 64 bits, and added to a place of
// at most kLatestPlace it still does.
constexpr size_t kMaxWaitDigits = 9;

// Collects the events while the script is read; `now` is the place the next token gets.
struct TimelineBuilder {
  KeyTimeline timeline;
  int64_t now = 0;

  // The reference holds only until the next Add, because the vector may move its elements. Callers
  // fill in the input or file at once.
  TimelineEvent& Add(TimelineAction action, int64_t at) {
    TimelineEvent& event = timeline.events.emplace_back();
    event.at_us = at;
    event.action = action;
    return event;
  }
  void Key(uint16_t code) { Add(TimelineAction::kInput, now).input = KeyEvent(code); }
  void Button(bool down, int64_t at) { Add(TimelineAction::kInput, at).input = ButtonEvent(down); }
  void Mouse(int dx, int dy) { Add(TimelineAction::kInput, now).input = MoveEvent(dx, dy); }
  // The release is placed 100 ms later without moving `now`, so later tokens may get an earlier
  // place than it. The sort in ParseKeyTimeline puts them in order.
  void Click() {
    Button(true, now);
    Button(false, std::min(now + kClickMicros, kLatestPlace));
  }
};

// These four characters must match the sets given to find_first_of below: a word starts where this
// is false and ends at the first of those.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Only `word` is folded to lower case, so `prefix` must be written in lower case.
bool StartsWith(std::string_view word, std::string_view prefix) {
  if (word.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The cast matters for bytes of UTF-8 text: a negative char passed to tolower is undefined
    // behaviour.
    if (std::tolower(static_cast<unsigned char>(word[i])) != prefix[i]) return false;
  }
  return true;
}

bool SameWord(std::string_view word, std::string_view name) {
  return word.size() == name.size() && StartsWith(word, name);
}

// The whole text must be the number. Empty text, characters left over and a value too large for T
// all give nullopt; a leading '-' is read for signed types, a '+' or a blank is not.
template <typename T>
std::optional<T> WholeNumber(std::string_view text, int base = 10) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Stricter than WholeNumber, which takes a sign: this is what refuses "wait:-1s".
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == text.npos;
}

// The digits after the point, in microseconds when a whole one is `unit`; digits finer
// than a microsecond are dropped.
int64_t FractionMicros(std::string_view digits, int64_t unit) {
  int64_t us = 0;
  // The digit "5" with a unit of 1000000 gives 500000; "25" with a unit of 1000 gives 200 + 50 =
  // 250. The loop ends once a digit stands for one microsecond.
  for (size_t i = 0; i < digits.size() && unit > 1; ++i) {
    unit /= 10;
    us += (digits[i] - '0') * unit;
  }
  return us;
}

// "250ms", "2s", "1.5s": microseconds.
std::optional<int64_t> WaitMicros(std::string_view value) {
  int64_t unit = 1000000;
  // "ms" is tried first because "250ms" also ends in "s", which would leave "250m" as the number.
  if (value.ends_with("ms")) {
    unit = 1000;
    value.remove_suffix(2);
  } else if (value.ends_with("s")) {
    value.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  const size_t dot = value.find('.');
  const std::string_view whole = value.substr(0, dot);
  // Without a point the fraction counts as "0", so "2s" passes the same checks. "2.s" and ".5s"
  // have an empty part and are refused.
  const std::string_view fraction = dot == value.npos ? "0" : value.substr(dot + 1);
  if (!AllDigits(whole) || !AllDigits(fraction) || whole.size() > kMaxWaitDigits) return {};
  // One to nine digits always convert, so the number is there to read. "1.5s" gives 1 * 1000000 +
  // 500000.
  return *WholeNumber<int64_t>(whole) * unit + FractionMicros(fraction, unit);
}

// Two whole numbers, which may be negative, with no blanks around the comma. A second comma stays
// in the second part and makes it fail.
std::optional<std::pair<int, int>> MouseStep(std::string_view value) {
  const size_t comma = value.find(',');
  if (comma == value.npos) return std::nullopt;
  const std::optional<int> dx = WholeNumber<int>(value.substr(0, comma));
  const std::optional<int> dy = WholeNumber<int>(value.substr(comma + 1));
  if (!dx || !dy || std::abs(*dx) > kMouseStepLimit || std::abs(*dy) > kMouseStepLimit) {
    return std::nullopt;
  }
  return std::pair{*dx, *dy};
}

// At most four hex digits, so the value fits 16 bits. An empty value passes this test and is
// refused by WholeNumber.
std::optional<uint16_t> HexKey(std::string_view value) {
  if (value.size() > 4 || value.find_first_not_of("0123456789abcdefABCDEF") != value.npos) {
    return std::nullopt;
  }
  return WholeNumber<uint16_t>(value, 16);
}

// A word of exactly one character (one UTF-8 code point).
std::optional<uint16_t> SingleCharacterKey(std::string_view word) {
  const std::string text(word);
  size_t pos = 0;
  const std::optional<char32_t> c = pc::DecodeUtf8(text, pos);
  // The character must end where the word ends. "é" passes although it is two bytes long; "ab"
  // does not.
  if (!c || pos != text.size()) return std::nullopt;
  return pc::KeyForCharacter(*c);
}

std::string Quoted(std::string_view token) { return "'" + std::string(token) + "'"; }

// The result is false in every case, so a caller can set the error and return in one statement.
bool Fail(std::string& error, std::string_view what, std::string_view token) {
  error = std::string(what) + " " + Quoted(token);
  return false;
}

// The tokens "NAME:VALUE": each reads its value; false when the value is wrong.
using ValueToken = bool (*)(std::string_view value, TimelineBuilder& b);

bool WaitToken(std::string_view value, TimelineBuilder& b) {
  const std::optional<int64_t> us = WaitMicros(value);
  // A wait adds no event; it moves the place of what follows, up to kLatestPlace.
  if (us) b.now = std::min(b.now + *us, kLatestPlace);
  return us.has_value();
}

bool KeyCodeToken(std::string_view value, TimelineBuilder& b) {
  const std::optional<uint16_t> code = HexKey(value);
  if (code) b.Key(*code);
  return code.has_value();
}

bool MouseToken(std::string_view value, TimelineBuilder& b) {
  const std::optional<std::pair<int, int>> step = MouseStep(value);
  if (step) b.Mouse(step->first, step->second);
  return step.has_value();
}

bool WheelToken(std::string_view value, TimelineBuilder& b) {
  const bool up = SameWord(value, "up");
  if (!up && !SameWord(value, "down")) return false;
  b.Add(TimelineAction::kInput, b.now).input = WheelEvent(up ? -1 : 1);
  return true;
}

// "ROW,COL", a cell of the screen (from 0,0): the pointer goes there and clicks.
bool ClickAtToken(std::string_view value, TimelineBuilder& b) {
  const size_t comma = value.find(',');
  if (comma == value.npos) return false;
  const std::optional<int> row = WholeNumber<int>(value.substr(0, comma));
  const std::optional<int> column = WholeNumber<int>(value.substr(comma + 1));
  if (!row || !column || *row < 0 || *row >= pc::kScreenRows || *column < 0 ||
      *column >= pc::kScreenColumns) {
    return false;
  }
  // The order turns round here: the token has the row first, the event takes x and then y. With 8
  // units a cell, "click:2,10" goes to 80,16.
  b.Add(TimelineAction::kInput, b.now).input =
      PlaceEvent(*column * pc::kMouseUnitsPerCell, *row * pc::kMouseUnitsPerCell);
  b.Click();
  return true;
}

// The name keeps its case, and it cannot hold a blank because the word ended at one.
bool DumpToken(std::string_view value, TimelineBuilder& b) {
  if (!value.empty()) b.Add(TimelineAction::kDump, b.now).file = std::string(value);
  return !value.empty();
}

// Ties a prefix, in lower case with its colon, to the function that reads the rest and to the
// words put before the token in an error.
struct ValueTokenEntry {
  std::string_view prefix;
  ValueToken read;
  std::string_view complaint;
};

constexpr ValueTokenEntry kValueTokens[] = {
    {"wait:", WaitToken, "bad wait"},
    {"key:", KeyCodeToken, "bad key code"},
    {"mouse:", MouseToken, "bad mouse movement"},
    {"wheel:", WheelToken, "bad wheel notch (up or down)"},
    {"click:", ClickAtToken, "bad cell (ROW,COL from 0,0 to 24,79)"},
    {"dump:", DumpToken, "no file in"},
};

// The colon is part of the prefix, so a bare "click" is not found here and goes on to ParseButton.
const ValueTokenEntry* FindValueToken(std::string_view word) {
  for (const ValueTokenEntry& entry : kValueTokens) {
    if (StartsWith(word, entry.prefix)) return &entry;
  }
  return nullptr;
}

// False means that the word is something else, not that it is wrong; no error is set.
bool ParseButton(std::string_view word, TimelineBuilder& b) {
  if (SameWord(word, "press")) {
    b.Button(true, b.now);
  } else if (SameWord(word, "release")) {
    b.Button(false, b.now);
  } else if (SameWord(word, "click")) {
    b.Click();
  } else {
    return false;
  }
  return true;
}

// The order decides what a word means: a token with a value, a button word, a named key, then a
// single character. A word with a known prefix never falls through, so "wait:2" is reported as a
// bad wait and not as an unknown token.
bool ParseWord(std::string_view word, TimelineBuilder& b, std::string& error) {
  if (const ValueTokenEntry* token = FindValueToken(word)) {
    return token->read(word.substr(token->prefix.size()), b) || Fail(error, token->complaint, word);
  }
  if (ParseButton(word, b)) return true;
  std::optional<uint16_t> code = pc::NamedKey(word);
  if (!code) code = SingleCharacterKey(word);
  if (!code) return Fail(error, "unknown token", word);
  b.Key(*code);
  return true;
}

// Types each character of `text` (already unescaped).
bool TypeText(const std::string& text, std::string_view token, TimelineBuilder& b,
              std::string& error) {
  // DecodeUtf8 moves `pos` behind the character it read. Empty text types nothing.
  for (size_t pos = 0; pos < text.size();) {
    const std::optional<char32_t> c = pc::DecodeUtf8(text, pos);
    const std::optional<uint16_t> code = c ? pc::KeyForCharacter(*c) : std::nullopt;
    if (!code) return Fail(error, "no key for a character in", token);
    b.Key(*code);
  }
  return true;
}

// The quoted token that starts at `pos`: its text with \" and \\ resolved (any other
// backslash stands for itself, so "C:\DOS" types what it shows). Moves `pos` behind it.
bool ReadQuoted(std::string_view script, size_t& pos, std::string& text, std::string& error) {
  const size_t start = pos++;
  for (; pos < script.size() && script[pos] != '"'; ++pos) {
    const bool escape = script[pos] == '\\' && pos + 1 < script.size() &&
                        (script[pos + 1] == '"' || script[pos + 1] == '\\');
    // Stepping over the backslash puts the escaped character under `pos`, and the loop then passes
    // it without taking a quote for the end.
    if (escape) ++pos;
    text.push_back(script[pos]);
  }
  if (pos >= script.size()) return Fail(error, "unterminated text", script.substr(start));
  ++pos;
  // A closing quote must be followed by a blank or the end of the script: "ab"c is refused, and
  // the message shows it up to the next blank.
  if (pos < script.size() && !IsBlank(script[pos])) {
    const size_t end = std::min(script.find_first_of(" \t\r\n", pos), script.size());
    return Fail(error, "text runs into", script.substr(start, end - start));
  }
  return true;
}

bool ParseQuoted(std::string_view script, size_t& pos, TimelineBuilder& b, std::string& error) {
  const size_t start = pos;
  std::string text;
  if (!ReadQuoted(script, pos, text, error)) return false;
  // ReadQuoted has moved `pos`, so this slice is the token as written, quotes and backslashes
  // included, for the error message.
  return TypeText(text, script.substr(start, pos - start), b, error);
}

}  // namespace

bool KeyTimeline::PlacesPointer() const {
  return std::ranges::any_of(events, [](const TimelineEvent& event) {
    return event.action == TimelineAction::kInput && event.input.kind == InputEvent::Kind::kPlace;
  });
}

bool ParseKeyTimeline(std::string_view script, KeyTimeline& timeline, std::string& error) {
  TimelineBuilder b;
  size_t pos = 0;
  while (pos < script.size()) {
    if (IsBlank(script[pos])) {
      ++pos;
    } else if (script[pos] == '"') {
      if (!ParseQuoted(script, pos, b, error)) return false;
    } else {
      const size_t end = std::min(script.find_first_of(" \t\r\n", pos), script.size());
      if (!ParseWord(script.substr(pos, end - pos), b, error)) return false;
      pos = end;
    }
  }
  // A click's release may be listed before events that come earlier: "click wait:50ms a" lists 0,
  // 100000 and 50000. The sort must be stable, or keys at one place could change their order.
  std::ranges::stable_sort(b.timeline.events, {}, &TimelineEvent::at_us);
  timeline = std::move(b.timeline);
  return true;
}

}  // namespace hosts
