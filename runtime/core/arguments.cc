// ReadArgument reads the operands of one argument from the expanded line, then reduces
// them by precedence and applies the first operator relative to the base.
#include "runtime/core/arguments.h"

#include <array>
#include <optional>

#include "runtime/core/core.h"
#include "runtime/core/script_bytes.h"
#include "runtime/core/text_screen.h"

namespace rt {
namespace {

// The operand list has room for five operands; it lives on the stack, so reading an
// argument never allocates.
constexpr int kMaxOperands = 5;

struct Operand {
  uint8_t op = 0;  // 0: none
  uint16_t value = 0;
};

struct OperandList {
  std::array<Operand, kMaxOperands> items{};
  int count = 0;
};

// An operand that was read completely: its value and the position behind it.
struct Parsed {
  uint16_t value;
  uint32_t end;
};

constexpr bool IsOperator(uint8_t c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || (c >= kAndOperator && c <= kModOperator);
}
constexpr bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
constexpr uint16_t Word(unsigned v) { return static_cast<uint16_t>(v); }

// The decimal number at `pos`: its value wraps modulo 65536; the end of the digits.
Parsed ReadDecimal(const RuntimeState& rt, uint32_t pos) {
  unsigned value = 0;
  while (IsDigit(LineAt(rt, pos))) {
    value = Word(value * 10u + (LineAt(rt, pos) - '0'));
    ++pos;
  }
  return {Word(value), pos};
}

// A token's text runs from `pos` to the next closing byte; nothing when the line ends
// before it.
struct TokenText {
  uint32_t begin, end;  // end: the closing byte
  uint32_t size() const { return end - begin; }
};
std::optional<TokenText> ReadTokenText(const RuntimeState& rt, uint32_t pos) {
  for (uint32_t p = pos;; ++p) {
    const uint8_t c = LineAt(rt, p);
    if (c == kTokenEnd) return TokenText{pos, p};
    if (c == 0) return std::nullopt;
  }
}

// A letter beyond ']' (or before 'A') names no slot of the 29 and reads as 0.
uint16_t VariableValue(const RuntimeState& rt, uint8_t letter) {
  if (letter < 'A' || letter >= 'A' + kVariableCount) return 0;
  return rt.vars[static_cast<size_t>(letter - 'A')];
}

// Position (1 for the first character) of `needle` inside `hay`, letters compared
// without regard to case; 0 when absent or when either text is empty.
uint16_t FindText(const RuntimeState& rt, TokenText hay, TokenText needle) {
  if (hay.size() == 0 || needle.size() == 0 || needle.size() > hay.size()) return 0;
  for (uint32_t at = 0; at + needle.size() <= hay.size(); ++at) {
    uint32_t i = 0;
    while (i < needle.size() &&
           UpperCase(LineAt(rt, hay.begin + at + i)) == UpperCase(LineAt(rt, needle.begin + i))) {
      ++i;
    }
    if (i == needle.size()) return Word(at + 1);
  }
  return 0;
}

// The operand tokens that carry one text: length, value and code.
std::optional<Parsed> ReadOneTextToken(const RuntimeState& rt, uint8_t token, uint32_t pos) {
  const auto text = ReadTokenText(rt, pos + 1);
  if (!text) return std::nullopt;
  const uint32_t end = text->end + 1;
  switch (token) {
    case kLengthToken:
      // Scripts keep these texts to 79 characters; a longer one is counted in full,
      // since only the count is kept.
      return Parsed{Word(text->size()), end};
    case kValueToken:
      return Parsed{ReadDecimal(rt, text->begin).value, end};
    default:  // kCodeToken. An empty text gives 0, the code of the text's terminator.
      return Parsed{Word(text->size() == 0 ? 0u : LineAt(rt, text->begin)), end};
  }
}

std::optional<Parsed> ReadPositionToken(const RuntimeState& rt, uint32_t pos) {
  const auto hay = ReadTokenText(rt, pos + 1);
  if (!hay) return std::nullopt;
  const auto needle = ReadTokenText(rt, hay->end + 1);
  if (!needle) return std::nullopt;
  return Parsed{FindText(rt, *hay, *needle), needle->end + 1};
}

// The operand at `pos`, or nothing when no operand stands there (including a token
// cut off by the end of the line).
std::optional<Parsed> ReadOperand(const RuntimeState& rt, uint32_t pos) {
  const uint8_t c = LineAt(rt, pos);
  if (IsDigit(c)) return ReadDecimal(rt, pos);
  switch (c) {
    case kVariableToken: {
      const uint8_t letter = LineAt(rt, pos + 1);
      if (letter == 0) return std::nullopt;
      return Parsed{VariableValue(rt, letter), pos + 2};
    }
    case kLengthToken:
    case kValueToken:
    case kCodeToken:
      return ReadOneTextToken(rt, c, pos);
    case kPositionToken:
      return ReadPositionToken(rt, pos);
    default:
      return std::nullopt;
  }
}

uint16_t Combine(uint8_t op, uint16_t a, uint16_t b) {
  switch (op) {
    case '*':
      return Word(static_cast<unsigned>(a) * b);  // in int, 65535 * 65535 would overflow
    case '/':
      return b == 0 ? uint16_t{0} : Word(a / b);
    case '+':
      return Word(a + b);
    case '-':
      return Word(a - b);
    case kAndOperator:
      return Word(a & b);
    case kOrOperator:
      return Word(a | b);
    case kXorOperator:
      return Word(a ^ b);
    default:
      return b == 0 ? uint16_t{0} : Word(a % b);  // kModOperator
  }
}

bool InPass(int pass, uint8_t op) {
  switch (pass) {
    case 0:
      return op == '*' || op == '/';
    case 1:
      return op == '+' || op == '-';
    default:
      return op >= kAndOperator && op <= kModOperator;
  }
}

// Three left-associative passes: '*' '/', then '+' '-', then α ß Γ π. The first
// operand keeps its own operator, which makes the whole argument relative.
Operand Reduce(OperandList list) {
  for (int pass = 0; pass < 3; ++pass) {
    int i = 1;
    while (i < list.count) {
      if (!InPass(pass, list.items[i].op)) {
        ++i;
        continue;
      }
      auto& before = list.items[static_cast<size_t>(i - 1)];
      before.value = Combine(list.items[i].op, before.value, list.items[i].value);
      for (int k = i; k + 1 < list.count; ++k) list.items[k] = list.items[k + 1];
      --list.count;
    }
  }
  return list.items[0];
}

Argument Evaluate(const OperandList& list, uint8_t base, uint8_t fallback) {
  if (list.count == 0) return {fallback, false};
  const Operand first = Reduce(list);
  const uint8_t divisor = Low(first.value);
  switch (first.op) {
    case 0:
      return {first.value, true};
    case '+':
      return {Word(base + first.value), true};
    case '-':
      return {Word(base - first.value), true};
    case '*':
      return {Word(base * divisor), true};
    case '/':
      return {divisor == 0 ? uint16_t{0} : Word(base / divisor), true};
    default:
      return {fallback, false};  // an argument that begins with α ß Γ π
  }
}

// Adds an operand to the list. An operand without an operator after the first, or one
// beyond the fifth, ends the list: it and the rest of the argument are read but do not
// count.
void AddOperand(OperandList& list, bool& counting, Operand operand) {
  if (!counting) return;
  if ((list.count > 0 && operand.op == 0) || list.count == kMaxOperands) {
    counting = false;
    return;
  }
  list.items[static_cast<size_t>(list.count++)] = operand;
}

// One step of reading an argument: the next complete operand and the position behind it,
// or the end of the argument and where reading stops: after its comma, at the NUL, or
// back at the restart point (a pending operator is then dropped).
struct Step {
  std::optional<Operand> operand;
  uint32_t next;
};
Step ReadStep(const RuntimeState& rt, uint32_t restart) {
  const uint32_t pos = SkipSpaces(rt, restart);
  const uint8_t c = LineAt(rt, pos);
  if (c == ',') return {std::nullopt, pos + 1};
  if (c == 0) return {std::nullopt, pos};
  const uint8_t op = IsOperator(c) ? c : 0;
  const auto operand = ReadOperand(rt, op != 0 ? pos + 1 : pos);
  if (!operand) return {std::nullopt, restart};
  return {Operand{op, operand->value}, operand->end};
}

}  // namespace

Argument ReadArgument(RuntimeState& rt, uint8_t base, uint8_t fallback) {
  OperandList list;
  bool counting = true;
  uint32_t restart = rt.arg_cursor;
  for (;;) {
    const Step step = ReadStep(rt, restart);
    restart = step.next;
    if (!step.operand) break;
    AddOperand(list, counting, *step.operand);
  }
  rt.arg_cursor = restart;
  return Evaluate(list, base, fallback);
}

void ReadPosition(RuntimeState& rt, uint32_t* column_at) {
  const uint8_t row = Low(rt.var('B'));
  const uint8_t row_default = rt.command_letter == 'N' ? Low(row + 1) : row;
  rt.draw_row = Low(ReadArgument(rt, row, row_default).value);
  rt.var('B') = rt.draw_row;
  if (column_at != nullptr) *column_at = SkipSpaces(rt, rt.arg_cursor);
  rt.var('C') = Low(ReadArgument(rt, Low(rt.var('C')), kCentred).value);
}

void ReadSize(RuntimeState& rt) {
  rt.current_width = Low(ReadArgument(rt, rt.current_width, rt.current_width).value);
  rt.draw_height = ReadArgument(rt, rt.current_height, rt.current_height).value;
}

uint8_t ReadSubLetter(RuntimeState& rt) {
  const uint8_t letter = LineAt(rt, rt.arg_cursor);
  if (letter != 0) ++rt.arg_cursor;
  return letter;
}

}  // namespace rt
