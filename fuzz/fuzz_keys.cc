// The terminal's key decoder, which every byte the terminal sends goes through. Property:
// for any input in any split into reads, the decoder never crashes, never gives a key that
// none of the input's forms of that key holds (a key string, a character, Esc), and takes
// every mouse report whole: no byte of a report becomes a key, and the pointer goes
// through the cells of the reports, in order (by relative moves, or by places for the
// user's own pointer).
//
// Input: one byte for the terminal (xterm-256color, linux, screen, vt100, or xterm with a
// single-byte character set; bit 7: the user's own pointer), then tokens, each a byte and its
// operands: raw bytes, a string of the key table, a character, an SGR or X10 mouse report, the end
// of a read, or a pause (the Esc delay passes: the decoder takes what it holds as typed). The keys
// must come from forms that lie whole between two pauses and outside every report; before a report
// comes a pause where raw bytes since the last one hold an Esc, since a report right behind the
// start of another sequence belongs to that sequence.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosts/input_event.h"
#include "hosts/terminal/terminal_caps.h"
#include "hosts/terminal/terminal_input.h"
#include "hosts/terminal/terminal_keys.h"
#include "pc/cp437.h"
#include "pc/memory_map.h"

namespace {

using fuzz::Bytes;
using hosts::InputEvent;

constexpr const char* kEntries[] = {"xterm-256color", "linux", "screen", "vt100", "xterm"};
constexpr size_t kSingleByteEntry = 4;  // xterm with ISO 8859-1 instead of UTF-8

// One terminal's decoder set-up and, for each BIOS key, the byte strings that make it.
struct Terminal {
  hosts::TerminalCaps caps;
  std::map<uint16_t, std::vector<std::string>> forms;
  std::vector<hosts::KeyString> table;
  bool x10 = false;
};

void AddForm(Terminal& t, std::optional<uint16_t> key, std::string bytes) {
  if (key) t.forms[*key].push_back(std::move(bytes));
}

// The characters from 80h up that the PC has a key for, in UTF-8, with their keys. All
// of code page 437 and its lookalikes lie in Unicode's first plane.
const std::vector<std::pair<uint16_t, std::string>>& Utf8Characters() {
  static const auto characters = [] {
    std::vector<std::pair<uint16_t, std::string>> found;
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (const std::optional<uint16_t> key = hosts::BiosKeyForCharacter(c)) {
        std::string bytes;
        pc::AppendUtf8(bytes, c);
        found.emplace_back(*key, std::move(bytes));
      }
    }
    return found;
  }();
  return characters;
}

Terminal MakeTerminal(size_t which) {
  Terminal t;
  std::string error;
  if (!hosts::LoadTerminalCaps(kEntries[which], t.caps, error)) fuzz::Fail(error);
  if (which == kSingleByteEntry) {
    t.caps.typed_upper.assign(128, 0);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) t.caps.typed_upper[c - 0x80] = c;
  }
  t.table = hosts::KeyTable(t.caps.keys);
  t.x10 = !t.caps.mouse_on.empty();
  for (const hosts::KeyString& key : t.table)
    AddForm(t, hosts::BiosKeyForTerminalKey(key.key), key.bytes);
  for (char32_t c = 0; c < 0x80; ++c)
    AddForm(t, hosts::BiosKeyForCharacter(c), std::string(1, static_cast<char>(c)));
  if (!t.caps.typed_upper.empty()) {
    for (size_t b = 0x80; b <= 0xFF; ++b) {
      const char32_t c = t.caps.typed_upper[b - 0x80];
      if (c != 0) AddForm(t, hosts::BiosKeyForCharacter(c), std::string(1, static_cast<char>(b)));
    }
  } else {
    for (const auto& [key, bytes] : Utf8Characters()) AddForm(t, key, bytes);
  }
  return t;
}

const Terminal& TheTerminal(size_t which) {
  static std::array<std::unique_ptr<Terminal>, std::size(kEntries)> terminals;
  if (!terminals[which]) terminals[which] = std::make_unique<Terminal>(MakeTerminal(which));
  return *terminals[which];
}

// What the input makes: the bytes, where reads end and pauses come, the byte ranges of the
// reports and the cells they name.
struct Stream {
  std::string bytes;
  std::vector<size_t> read_ends;                   // positions in `bytes`
  std::vector<size_t> pauses;                      // positions in `bytes`, ascending
  std::vector<std::pair<size_t, size_t>> reports;  // [begin, end)
  std::vector<std::pair<int, int>> cells;          // column, row of each report
  bool raw_esc = false;  // raw bytes held an Esc (they may make reports of their own)
};

class Reader {
 public:
  explicit Reader(Bytes b) : b_(b) {}
  bool more() const { return at_ < b_.size(); }
  uint8_t Byte() { return at_ < b_.size() ? b_[at_++] : 0; }
  // Two bytes, high first, as a number below `limit`.
  int Number(int limit) {
    const int high = Byte();
    return (high << 8 | Byte()) % limit;
  }

 private:
  Bytes b_;
  size_t at_ = 0;
};

void AddReport(Stream& s, bool& esc_since_pause, const std::string& report, int column, int row) {
  if (esc_since_pause) s.pauses.push_back(s.bytes.size());
  esc_since_pause = false;
  s.reports.emplace_back(s.bytes.size(), s.bytes.size() + report.size());
  s.bytes += report;
  s.cells.emplace_back(column, row);
}

Stream MakeStream(Reader& in, const Terminal& t) {
  Stream s;
  bool esc_since_pause = false;
  while (in.more()) {
    switch (in.Byte() % 8) {
      case 0:
      case 1: {  // raw bytes
        const int count = 1 + in.Byte() % 4;
        for (int i = 0; i < count; ++i) {
          const auto byte = static_cast<char>(in.Byte());
          if (byte == '\033') esc_since_pause = s.raw_esc = true;
          s.bytes.push_back(byte);
        }
        break;
      }
      case 2:  // a string of the key table
        s.bytes += t.table[static_cast<size_t>(in.Number(static_cast<int>(t.table.size())))].bytes;
        break;
      case 3: {  // a character
        if (!t.caps.typed_upper.empty()) {
          s.bytes.push_back(static_cast<char>(0x80 | in.Byte()));
        } else {
          const int plane = in.Byte() % 17;
          const auto c = static_cast<char32_t>(plane << 16 | in.Number(0x10000)) | 0x80;
          if (c < 0xD800 || c > 0xDFFF) pc::AppendUtf8(s.bytes, c);  // ASCII is raw bytes
        }
        break;
      }
      case 4: {  // SGR: ESC [ < button ; column ; row M or m, 1-based
        constexpr int kButtons[] = {0, 1, 2, 3, 32, 35, 64, 65};
        const uint8_t kind = in.Byte();
        const int button = kButtons[kind % 8];
        const int column = 1 + in.Number(1000), row = 1 + in.Number(1000);
        const std::string report = "\033[<" + std::to_string(button) + ";" +
                                   std::to_string(column) + ";" + std::to_string(row) +
                                   ((kind & 8) != 0 ? "m" : "M");
        AddReport(s, esc_since_pause, report, column - 1, row - 1);
        break;
      }
      case 5: {  // X10: ESC [ M, then button, column and row, each plus 32, 1-based
        if (!t.x10) break;
        const auto button = static_cast<uint8_t>(32 + in.Byte() % 224);
        const auto column = static_cast<uint8_t>(33 + in.Byte() % 223);
        const auto row = static_cast<uint8_t>(33 + in.Byte() % 223);
        const std::string report = {'\033',
                                    '[',
                                    'M',
                                    static_cast<char>(button),
                                    static_cast<char>(column),
                                    static_cast<char>(row)};
        AddReport(s, esc_since_pause, report, column - 33, row - 33);
        break;
      }
      case 6:
        s.read_ends.push_back(s.bytes.size());
        break;
      default:
        s.pauses.push_back(s.bytes.size());
        esc_since_pause = false;
        break;
    }
  }
  return s;
}

// Feeds the stream read by read, flushing at each pause and at the end.
std::deque<InputEvent> Decode(const Terminal& t, const Stream& s, bool users_pointer) {
  hosts::KeyDecoder decoder(t.caps, users_pointer);
  std::deque<InputEvent> events;
  std::vector<std::pair<size_t, bool>> cuts;  // position, and whether a pause
  for (size_t at : s.read_ends) cuts.emplace_back(at, false);
  for (size_t at : s.pauses) cuts.emplace_back(at, true);
  cuts.emplace_back(s.bytes.size(), true);
  std::ranges::stable_sort(cuts, {}, &std::pair<size_t, bool>::first);
  size_t fed = 0;
  for (const auto& [at, pause] : cuts) {
    decoder.Feed(std::string_view(s.bytes).substr(fed, at - fed), events);
    fed = at;
    if (pause) decoder.Flush(events);
  }
  if (decoder.waiting()) fuzz::Fail("bytes held after the last pause");
  return events;
}

// True when [begin, end) crosses a pause or touches a report.
bool Excluded(const Stream& s, size_t begin, size_t end) {
  for (size_t pause : s.pauses) {
    if (pause > begin && pause < end) return true;
  }
  for (const auto& [b, e] : s.reports) {
    if (begin < e && b < end) return true;
  }
  return false;
}

// Each key in turn is found in a form of it behind the one before (the earliest ending, so
// that no later key loses a form it needs).
void CheckKeys(const Terminal& t, const Stream& s, const std::deque<InputEvent>& events) {
  size_t from = 0;
  for (const InputEvent& event : events) {
    if (event.kind != InputEvent::Kind::kKey) continue;
    const auto forms = t.forms.find(event.key);
    if (forms == t.forms.end()) fuzz::Fail("key " + std::to_string(event.key) + " has no form");
    size_t best_end = std::string::npos;
    for (const std::string& form : forms->second) {
      for (size_t at = s.bytes.find(form, from);
           at != std::string::npos && at + form.size() < best_end;
           at = s.bytes.find(form, at + 1)) {
        if (!Excluded(s, at, at + form.size())) {
          best_end = at + form.size();
          break;
        }
      }
    }
    if (best_end == std::string::npos) {
      fuzz::Fail("key " + std::to_string(event.key) +
                 " is in none of the input's forms after byte " + std::to_string(from));
    }
    from = best_end;
  }
}

// The pointer's moves (or places) retrace the reports' cells (a report on the cell before
// it moves nothing); only where raw bytes cannot have made reports of their own.
void CheckPointer(const Stream& s, const std::deque<InputEvent>& events, bool users_pointer) {
  if (s.raw_esc || s.cells.empty()) return;
  std::vector<std::pair<int, int>> expected;
  for (const auto& cell : s.cells) {
    if (expected.empty() || expected.back() != cell) expected.push_back(cell);
  }
  std::vector<std::pair<int, int>> seen;
  if (!users_pointer) seen.push_back(s.cells.front());
  const auto by = users_pointer ? InputEvent::Kind::kPlace : InputEvent::Kind::kMove;
  for (const InputEvent& event : events) {
    if (event.kind != InputEvent::Kind::kMove && event.kind != InputEvent::Kind::kPlace) continue;
    if (event.kind != by) fuzz::Fail("a move and a place of the pointer mixed");
    if (event.dx % pc::kMouseUnitsPerCell != 0 || event.dy % pc::kMouseUnitsPerCell != 0) {
      fuzz::Fail("a move of part of a cell");
    }
    const int dx = event.dx / pc::kMouseUnitsPerCell, dy = event.dy / pc::kMouseUnitsPerCell;
    if (users_pointer) {
      seen.emplace_back(dx, dy);
    } else {
      seen.emplace_back(seen.back().first + dx, seen.back().second + dy);
    }
  }
  if (seen != expected) fuzz::Fail("the pointer did not go through the reports' cells");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(Bytes(data, size));
  const uint8_t choice = in.Byte();
  const Terminal& t = TheTerminal(choice % std::size(kEntries));
  const bool users_pointer = (choice & 0x80) != 0;
  const Stream s = MakeStream(in, t);
  const std::deque<InputEvent> events = Decode(t, s, users_pointer);
  CheckKeys(t, s, events);
  CheckPointer(s, events, users_pointer);
  return 0;
}
