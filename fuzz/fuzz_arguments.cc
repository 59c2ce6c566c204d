// The argument readers on arbitrary expanded lines. The input is the line (up to its first
// NUL, at most 255 bytes); the bytes behind that NUL fill the rest of the line buffer. The
// readers run in one of the orders the commands use them, twice: once with those bytes in
// the buffer and once with zeros there. Both runs must agree, which shows that no reader
// looks past the line's end, and each must keep the readers' promises: ArgCursor never
// behind the NUL, an absent argument giving its default, a prepared text that only shrinks
// and stays NUL-terminated inside the buffer.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "runtime/core/arguments.h"

namespace {

using fuzz::Bytes;

constexpr size_t kMaxLine = rt::kLineBufferSize - 1;
constexpr int kMaxArguments = 12;

// What a run of the readers leaves, compared between the two runs.
struct Outcome {
  std::vector<uint32_t> values;  // value, given and ArgCursor of each step
  std::string text;              // the prepared text, when one was read
  bool operator==(const Outcome&) const = default;
};

size_t LineLength(const rt::RuntimeState& rt) {
  return static_cast<size_t>(std::find(rt.line.begin(), rt.line.end(), 0) - rt.line.begin());
}

void CheckCursor(const rt::RuntimeState& rt, size_t length) {
  if (rt.arg_cursor > length) {
    fuzz::Fail("ArgCursor " + std::to_string(rt.arg_cursor) + " behind the line's end " +
               std::to_string(length));
  }
}

void Argument(rt::RuntimeState& rt, size_t length, int i, Outcome& out) {
  const uint8_t base = static_cast<uint8_t>(i * 41 + 7);
  const uint8_t fallback = static_cast<uint8_t>(i * 13 + 3);
  const rt::Argument a = rt::ReadArgument(rt, base, fallback);
  if (!a.given && a.value != fallback) fuzz::Fail("an absent argument did not give its default");
  CheckCursor(rt, length);
  out.values.insert(out.values.end(), {a.value, a.given, rt.arg_cursor});
}

void Position(rt::RuntimeState& rt, size_t length, Outcome& out) {
  rt::ReadPosition(rt);
  CheckCursor(rt, length);
  if (rt.draw_row != rt.var('B')) fuzz::Fail("DrawRow and variable B differ");
  out.values.insert(out.values.end(), {rt.draw_row, rt.var('C'), rt.arg_cursor});
}

void Size(rt::RuntimeState& rt, size_t length, Outcome& out) {
  rt::ReadSize(rt);
  CheckCursor(rt, length);
  out.values.insert(out.values.end(), {rt.current_width, rt.draw_height, rt.arg_cursor});
}

void TextArgument(rt::RuntimeState& rt, size_t length, Outcome& out) {
  const uint32_t start = std::min<uint32_t>(rt.arg_cursor, static_cast<uint32_t>(length));
  rt.services.text_argument_reader(rt);
  if (rt.line.back() != 0) fuzz::Fail("the line buffer's last byte was overwritten");
  if (rt.arg_cursor != start) fuzz::Fail("ReadTextArgument moved ArgCursor");
  const size_t prepared = LineLength(rt) - rt.arg_cursor;
  if (prepared > length - start) fuzz::Fail("the prepared text grew");
  out.text.assign(reinterpret_cast<const char*>(rt.line.data() + rt.arg_cursor), prepared);
}

// The orders in which the commands read: plain arguments; a frame; a text; arguments and
// a text.
Outcome ReadLine(rt::RuntimeState& rt) {
  const size_t length = LineLength(rt);
  rt.command_letter = rt.line[0];
  rt.arg_cursor = length > 0 ? 1 : 0;
  Outcome out;
  switch (rt.line[0] % 4) {
    case 0:
      for (int i = 0; i < kMaxArguments; ++i) Argument(rt, length, i, out);
      break;
    case 1:
      out.values.push_back(rt::ReadSubLetter(rt));
      Position(rt, length, out);
      Size(rt, length, out);
      Argument(rt, length, 0, out);
      TextArgument(rt, length, out);
      break;
    case 2:
      out.values.push_back(rt::ReadSubLetter(rt));
      Position(rt, length, out);
      TextArgument(rt, length, out);
      break;
    default:
      Argument(rt, length, 1, out);
      Argument(rt, length, 2, out);
      TextArgument(rt, length, out);
      break;
  }
  return out;
}

const rt::RuntimeState& Fresh() {
  static fuzz::FuzzRuntime* runtime = new fuzz::FuzzRuntime({}, {});
  return runtime->rt;
}

Outcome Run(Bytes line, Bytes tail) {
  rt::RuntimeState rt = Fresh();
  rt.line.fill(0);
  std::copy(line.begin(), line.end(), rt.line.begin());
  const size_t room = rt.line.size() - 1 - (line.size() + 1);  // the last byte stays 0
  std::copy_n(tail.begin(), std::min(tail.size(), room), rt.line.begin() + line.size() + 1);
  return ReadLine(rt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes input(data, size);
  const size_t nul = static_cast<size_t>(std::find(input.begin(), input.end(), 0) - input.begin());
  const Bytes line = input.first(std::min(nul, kMaxLine));
  const Bytes tail = nul < size ? input.subspan(nul + 1) : Bytes{};
  if (!(Run(line, tail) == Run(line, {}))) fuzz::Fail("a reader looked behind the line's end");
  return 0;
}
