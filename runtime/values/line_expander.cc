#include "runtime/values/line_expander.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/core/script_bytes.h"
#include "runtime/values/environment_copy.h"

namespace rt {
namespace {

using Text = std::span<const uint8_t>;

constexpr size_t kMaxLength = kLineBufferSize - 1;
constexpr size_t kDirectoryBuffer = 64;  // what DOS function 47h may fill

// The expanded line being written: characters beyond the 255th are dropped.
class LineBuilder {
 public:
  explicit LineBuilder(std::array<uint8_t, kLineBufferSize + 1>& out) : out_(out) {}
  void Put(uint8_t c) {
    if (length_ < kMaxLength) out_[length_++] = c;
  }
  void Put(Text text) {
    for (uint8_t c : text) Put(c);
  }
  void PutDecimal(unsigned value) {
    if (value >= 10) PutDecimal(value / 10);
    Put(static_cast<uint8_t>('0' + value % 10));
  }
  void PutTwoDigits(unsigned value) {
    Put(static_cast<uint8_t>('0' + value / 10 % 10));
    Put(static_cast<uint8_t>('0' + value % 10));
  }
  void DropLast() {
    if (length_ > 0) --length_;
  }
  // Ends the line; the rest of the buffer is cleared so nothing of an older line remains.
  void Finish() { std::fill(out_.begin() + static_cast<std::ptrdiff_t>(length_), out_.end(), 0); }

 private:
  std::array<uint8_t, kLineBufferSize + 1>& out_;
  size_t length_ = 0;
};

Text StoredLine(const RuntimeState& rt) {
  if (rt.current_line >= rt.image.size()) return {};
  return UpToNul(rt.image.subspan(rt.current_line));
}

// Word n of ParamList: skip n NUL-terminated words; a word beyond the last reads as empty.
Text ParamWord(const RuntimeState& rt, int n) {
  Text rest(rt.param_list);
  for (int i = 0; i < n; ++i) {
    const size_t word = UpToNul(rest).size();
    if (word >= rest.size()) return {};  // the list ends inside this word
    rest = rest.subspan(word + 1);
  }
  return UpToNul(rest);
}

size_t LastBackslash(Text path) {
  const auto it = std::find(path.rbegin(), path.rend(), '\\');
  return it == path.rend() ? Text::extent : static_cast<size_t>(path.rend() - it - 1);
}

void PutResultCode(RuntimeState& rt, LineBuilder& out) { out.PutDecimal(rt.var('A') & 0xFF); }

void PutCurrentDrive(RuntimeState& rt, LineBuilder& out) {
  out.Put(static_cast<uint8_t>('A' + platform::CurrentDrive(*rt.pc)));
}

void PutCurrentDirectory(RuntimeState& rt, LineBuilder& out) {
  std::array<uint8_t, kDirectoryBuffer + 1> directory{};  // the extra byte stays NUL
  platform::CurrentDirectory(*rt.pc, std::span(directory).first(kDirectoryBuffer));
  out.Put(UpToNul(directory));
}

void PutProgramDrive(RuntimeState& rt, LineBuilder& out) {
  const Text path = ProgramPath(rt);
  if (!path.empty()) out.Put(path[0]);
}

// The path without "C:\" and without its last backslash and file name. For a program in a
// root directory there is no directory, and the character written just before the form
// (the backslash of "C:\%?D%\NAME") goes too. With no path at all the form gives nothing.
void PutProgramDirectory(RuntimeState& rt, LineBuilder& out) {
  const Text path = ProgramPath(rt);
  if (path.empty()) return;
  const size_t last = LastBackslash(path);
  if (last == Text::extent || last < 3) {
    out.DropLast();
    return;
  }
  out.Put(path.subspan(3, last - 3));
}

void PutProgramFile(RuntimeState& rt, LineBuilder& out) {
  const Text path = ProgramPath(rt);
  const size_t last = LastBackslash(path);
  out.Put(last == Text::extent ? path : path.subspan(last + 1));
}

void PutDate(RuntimeState& rt, LineBuilder& out) {
  out.PutTwoDigits(rt.var('Q') & 0xFF);
  out.Put('/');
  out.PutTwoDigits(rt.var('R') & 0xFF);
  out.Put('/');
  out.PutTwoDigits((rt.var('S') & 0xFF) % 100);
}

void PutDriveList(RuntimeState& rt, LineBuilder& out) { out.Put(UpToNul(rt.drive_list)); }

void PutNothing(RuntimeState&, LineBuilder&) {}

struct SystemValue {
  uint8_t letter;
  void (*put)(RuntimeState&, LineBuilder&);
};

constexpr std::array<SystemValue, 10> kSystemValues{{
    {'@', PutResultCode},
    {'A', PutCurrentDrive},
    {'B', PutCurrentDirectory},
    {'C', PutProgramDrive},
    {'D', PutProgramDirectory},
    {'E', PutProgramFile},
    {'F', PutDate},
    {'G', PutDriveList},
    {'I', PutNothing},
    {'J', PutNothing},
}};

constexpr bool TableHoldsTheLetters() {
  if (kSystemValues.size() != kSystemValueLetters.size()) return false;
  for (size_t i = 0; i < kSystemValues.size(); ++i) {
    if (kSystemValues[i].letter != kSystemValueLetters[i]) return false;
  }
  return true;
}
static_assert(TableHoldsTheLetters(), "kSystemValueLetters names the forms of the table");

void PutEnvironment(RuntimeState& rt, Text name, LineBuilder& out) {
  out.Put(EnvironmentValue(rt, name));
}

// "%?c%": a system value; any other c makes it the environment name "?c".
void PutQueryForm(RuntimeState& rt, Text name, LineBuilder& out) {
  const auto value = std::find_if(kSystemValues.begin(), kSystemValues.end(),
                                  [&](const SystemValue& v) { return v.letter == name[1]; });
  if (value != kSystemValues.end()) {
    value->put(rt, out);
  } else {
    PutEnvironment(rt, name, out);
  }
}

// "%°c%": variable c. A character outside the 29 slots 'A' to ']' gives nothing.
void PutVariable(const RuntimeState& rt, uint8_t c, LineBuilder& out) {
  const int slot = c - 'A';
  if (slot >= 0 && slot < kVariableCount) out.PutDecimal(rt.vars[static_cast<size_t>(slot)]);
}

// One form starting at the '%' at `at`; returns the position behind it.
size_t ExpandForm(RuntimeState& rt, Text line, size_t at, LineBuilder& out) {
  const size_t end = line.size();
  if (at + 1 >= end) return end;
  const uint8_t selector = line[at + 1];
  if (selector >= '0' && selector <= '9') {
    out.Put(ParamWord(rt, selector - '0'));
    return at + 2;
  }
  if (selector == '%') return std::min(at + 3, end);
  if ((selector == '?' || selector == kVariableToken) && at + 3 < end && line[at + 3] == '%') {
    if (selector == '?')
      PutQueryForm(rt, line.subspan(at + 1, 2), out);
    else
      PutVariable(rt, line[at + 2], out);
    return at + 4;
  }
  const auto close = std::find(line.begin() + static_cast<std::ptrdiff_t>(at) + 1, line.end(), '%');
  if (close == line.end()) return end;
  const size_t close_at = static_cast<size_t>(close - line.begin());
  PutEnvironment(rt, line.subspan(at + 1, close_at - at - 1), out);
  return close_at + 1;
}

}  // namespace

void ExpandLine(RuntimeState& rt) {
  const Text line = StoredLine(rt);
  LineBuilder out(rt.line);
  size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] == '%') {
      pos = ExpandForm(rt, line, pos, out);
    } else {
      out.Put(line[pos++]);
    }
  }
  out.Finish();
}

void InstallFullExpander(ProgramAssembly& p) {
  p.services.line_expander = ExpandLine;
  p.services.startup_hook = CopyEnvironment;
}

}  // namespace rt
