// The bytes of a script line that are neither text nor command letters: the operators
// and operand tokens of a numeric argument and the variable token of the line expander,
// each with the code page 437 glyph a script source writes it as.
#pragma once

#include <array>
#include <cstdint>

namespace rt {

// Operators, after + - * /: bitwise and, or, exclusive or, and the remainder.
inline constexpr uint8_t kAndOperator = 0xE0;  // α
inline constexpr uint8_t kOrOperator = 0xE1;   // ß
inline constexpr uint8_t kXorOperator = 0xE2;  // Γ
inline constexpr uint8_t kModOperator = 0xE3;  // π

// Operand tokens. A token's text runs to kTokenEnd.
inline constexpr uint8_t kCodeToken = 0xF4;      // ⌠ text ≈: the code of the text's first byte
inline constexpr uint8_t kValueToken = 0xF5;     // ⌡ text ≈: the text's number
inline constexpr uint8_t kTokenEnd = 0xF7;       // ≈
inline constexpr uint8_t kVariableToken = 0xF8;  // ° letter: a variable (also in %°X%)
inline constexpr uint8_t kPositionToken = 0xFD;  // ² text ≈ text ≈: where one text is in the other
inline constexpr uint8_t kLengthToken = 0xFE;  // ■ text ≈: the text's length

struct ScriptByte {
  uint8_t byte;
  char32_t glyph;
};
inline constexpr std::array<ScriptByte, 10> kScriptBytes = {{
    {kAndOperator, U'α'},
    {kOrOperator, U'ß'},
    {kXorOperator, U'Γ'},
    {kModOperator, U'π'},
    {kCodeToken, U'⌠'},
    {kValueToken, U'⌡'},
    {kTokenEnd, U'≈'},
    {kVariableToken, U'°'},
    {kPositionToken, U'²'},
    {kLengthToken, U'■'},
}};

}  // namespace rt
