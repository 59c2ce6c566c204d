// The bytes of a script line that are neither plain text nor command letters: the operators
// and operand tokens of a numeric argument, the variable token of the line expander, the
// tokens of a text argument and the percent sign's stand-in, each with the code page 437
// glyph a script source writes it as; and the end line, which ends the script.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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

// The tokens of a text argument.
inline constexpr uint8_t kCharacterToken = 0xF6;  // ÷ number
inline constexpr uint8_t kUpperToken = 0xF9;      // ∙ delimiter text delimiter
inline constexpr uint8_t kLowerToken = 0xFA;      // · delimiter text delimiter
inline constexpr uint8_t kTrimToken = 0xFB;       // √ delimiter text delimiter
inline constexpr uint8_t kSubstringToken = 0xFC;  // ⁿ delimiter text delimiter start,length
inline constexpr uint8_t kTextTokens[] = {kCharacterToken, kUpperToken, kLowerToken, kTrimToken,
                                          kSubstringToken};
// A script writes this character where a percent sign is to be shown.
inline constexpr uint8_t kPercentStandIn = '~';

// The end line: a stored line that begins with these two capitals (QUIT, QUESTION) ends the
// script. The loop tests the stored line, before expansion.
inline constexpr std::string_view kEndLineStart = "QU";

// Whether the stored line at the start of `line` is the end line. `line` may run on past
// that line's end: only its first two bytes are read, and a line's NUL is neither of them.
constexpr bool IsEndLine(std::string_view line) { return line.starts_with(kEndLineStart); }
inline bool IsEndLine(std::span<const uint8_t> line) {
  return IsEndLine(std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
}

}  // namespace rt
