// Numeric arguments: ReadArgument and the ReadPosition / ReadSize pairs built on it.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_state.h"
#include "runtime/core/script_bytes.h"

namespace rt {

// The operators and operand tokens that ReadArgument knows (their bytes are in
// script_bytes.h).
inline constexpr uint8_t kArgumentOperators[] = {
    '+', '-', '*', '/', kAndOperator, kOrOperator, kXorOperator, kModOperator};
inline constexpr uint8_t kOperandTokens[] = {kVariableToken, kLengthToken,   kValueToken,
                                             kCodeToken,     kPositionToken, kTokenEnd};

struct Argument {
  uint16_t value = 0;
  bool given = false;
};

// Reads one argument at ArgCursor and moves ArgCursor behind it (after its comma, at the
// NUL, or at the restart point). `base` serves the relative forms, `fallback` an absent
// argument. Never reads past the expanded line.
Argument ReadArgument(RuntimeState& rt, uint8_t base, uint8_t fallback);

// Row (DrawRow and variable B) and column (variable C; FFh = centred). `column_at`, when
// given, takes where the column argument starts in the expanded line.
void ReadPosition(RuntimeState& rt, uint32_t* column_at = nullptr);
// Width (CurrentWidth) and height (DrawHeight).
void ReadSize(RuntimeState& rt);

// Reads the sub-letter at ArgCursor (0 at the end of the line, which is not consumed).
uint8_t ReadSubLetter(RuntimeState& rt);

}  // namespace rt
