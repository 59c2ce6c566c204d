// Numeric arguments: ReadArgument and the ReadPosition / ReadSize pairs built on it.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_state.h"

namespace rt {

// Operators and operand tokens, as the script's code page 437 shows them. '+', '-', '*'
// and '/' are operators too.
inline constexpr uint8_t kAnd = 0xE0;            // α
inline constexpr uint8_t kOr = 0xE1;             // ß
inline constexpr uint8_t kXor = 0xE2;            // Γ
inline constexpr uint8_t kMod = 0xE3;            // π
inline constexpr uint8_t kCodeToken = 0xF4;      // ⌠ text ≈
inline constexpr uint8_t kValueToken = 0xF5;     // ⌡ text ≈
inline constexpr uint8_t kTokenClose = 0xF7;     // ≈
inline constexpr uint8_t kVariableToken = 0xF8;  // ° letter
inline constexpr uint8_t kPositionToken = 0xFD;  // ² text ≈ text ≈
inline constexpr uint8_t kLengthToken = 0xFE;    // ■ text ≈
inline constexpr uint8_t kArgumentOperators[] = {'+', '-', '*', '/', kAnd, kOr, kXor, kMod};
inline constexpr uint8_t kOperandTokens[] = {kVariableToken, kLengthToken, kValueToken,
                                             kCodeToken, kPositionToken, kTokenClose};

struct Argument {
  uint16_t value = 0;
  bool given = false;
};

// Reads one argument at ArgCursor and moves ArgCursor behind it (after its comma, at the
// NUL, or at the restart point). `base` serves the relative forms, `fallback` an absent
// argument. Never reads past the expanded line.
Argument ReadArgument(RuntimeState& rt, uint8_t base, uint8_t fallback);

// Row (DrawRow and variable B) and column (variable C; FFh = centred).
void ReadPosition(RuntimeState& rt);
// Width (CurrentWidth) and height (DrawHeight).
void ReadSize(RuntimeState& rt);

// Reads the sub-letter at ArgCursor (0 at the end of the line, which is not consumed).
uint8_t ReadSubLetter(RuntimeState& rt);

}  // namespace rt
