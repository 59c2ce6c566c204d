// ReadTextArgument: quotes and text functions, prepared in place. The prepared text is
// written at `out` while the line is read at `in`; every form yields at most as many bytes
// as it consumes, so `out` never passes `in` and nothing unread is overwritten.
#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/values/text.h"
#include "runtime/values/text_services.h"

namespace rt {
namespace {

struct Preparer {
  RuntimeState& rt;
  uint32_t out;
  uint32_t in;
};

// A delimited text [begin, end) and where reading goes on: behind the closing delimiter,
// or at the NUL when the delimiter never closes (the text then runs to the end of the
// line, like an unclosed quote).
struct Delimited {
  uint32_t begin, end, next;
};
Delimited FindDelimited(const RuntimeState& rt, uint32_t begin, uint8_t delimiter) {
  uint32_t end = begin;
  while (LineAt(rt, end) != 0 && LineAt(rt, end) != delimiter) ++end;
  return {begin, end, LineAt(rt, end) == delimiter ? end + 1 : end};
}

void Put(Preparer& p, uint8_t c) { p.rt.line[p.out++] = c; }

uint8_t Same(uint8_t c) { return c; }
uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c | 0x20) : c; }

void Copy(Preparer& p, uint32_t begin, uint32_t end, uint8_t (*change)(uint8_t) = Same) {
  for (uint32_t i = begin; i < end; ++i) Put(p, change(p.rt.line[i]));
}

// Anything else: the rest of the line as it stands, later quotes and tokens included.
void CopyRest(Preparer& p) {
  while (LineAt(p.rt, p.in) != 0) Put(p, p.rt.line[p.in++]);
}

bool Quoted(Preparer& p, uint8_t quote) {
  const Delimited text = FindDelimited(p.rt, p.in + 1, quote);
  Copy(p, text.begin, text.end);
  p.in = text.next;
  return true;
}

// The delimiter of a text function is the byte after its token; a token at the very end
// of the line has none and leaves the text ended.
bool TextFunction(Preparer& p, uint8_t token) {
  const uint8_t delimiter = LineAt(p.rt, p.in + 1);
  if (delimiter == 0) return false;
  Delimited text = FindDelimited(p.rt, p.in + 2, delimiter);
  p.in = text.next;
  if (token == kTrimToken) {
    while (text.begin < text.end && p.rt.line[text.begin] == ' ') ++text.begin;
    while (text.end > text.begin && p.rt.line[text.end - 1] == ' ') --text.end;
  }
  Copy(p, text.begin, text.end,
       token == kUpperToken   ? UpperCase
       : token == kLowerToken ? Lower
                              : Same);
  return true;
}

bool CharacterCode(Preparer& p) {
  p.rt.arg_cursor = p.in + 1;
  const uint8_t code = static_cast<uint8_t>(ReadArgument(p.rt, 0, 0).value);
  p.in = p.rt.arg_cursor;
  if (code == 0) return false;
  Put(p, code);
  return true;
}

// A start of 0 (or none) counts as 1, the first character.
bool Substring(Preparer& p) {
  const uint8_t delimiter = LineAt(p.rt, p.in + 1);
  if (delimiter == 0) return false;
  const Delimited text = FindDelimited(p.rt, p.in + 2, delimiter);
  p.rt.arg_cursor = text.next;
  const uint16_t start = ReadArgument(p.rt, 0, 0).value;
  const uint16_t length = ReadArgument(p.rt, 0, 0).value;
  p.in = p.rt.arg_cursor;
  const uint32_t first = text.begin + (start == 0 ? 0u : start - 1u);
  if (first >= text.end) return true;
  const uint32_t count = text.end - first;
  Copy(p, first, first + (length != 0 && length < count ? length : count));
  return true;
}

// Leading spaces stay; then the first character decides. Returns false once the text
// has ended.
bool PrepareSection(Preparer& p) {
  while (LineAt(p.rt, p.in) == ' ') {
    Put(p, ' ');
    ++p.in;
  }
  const uint8_t c = LineAt(p.rt, p.in);
  switch (c) {
    case 0:
      return false;
    case '"':
    case '\'':
      return Quoted(p, c);
    case kUpperToken:
    case kLowerToken:
    case kTrimToken:
      return TextFunction(p, c);
    case kCharacterToken:
      return CharacterCode(p);
    case kSubstringToken:
      return Substring(p);
    default:
      CopyRest(p);
      return false;
  }
}

}  // namespace

void ReadTextArgument(RuntimeState& rt) {
  const uint32_t last = static_cast<uint32_t>(rt.line.size() - 1);  // always NUL
  const uint32_t start = rt.arg_cursor < last ? rt.arg_cursor : last;
  Preparer p{rt, start, start};
  while (PrepareSection(p)) {
  }
  rt.line[p.out] = 0;
  rt.arg_cursor = start;
}

}  // namespace rt
