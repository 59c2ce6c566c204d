// The core routines that every module may call directly: the small text helpers, the
// time reading, the cursor service, the exit path, the allocation service, the Ctrl-C
// confirmation and direct access to the text page.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <span>

#include "runtime/core/runtime_state.h"

namespace rt {

// Skip spaces: the first position at or after `pos` in the expanded line that is not 20h.
uint32_t SkipSpaces(const RuntimeState& rt, uint32_t pos);
// Upper-case: 'a'..'z' lose bit 5; every other byte stays.
constexpr uint8_t UpperCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c & 0xDF) : c;
}
// The low byte of a value (a variable, an argument, a sum), as the 8-bit registers hold it.
template <std::integral T>
constexpr uint8_t Low(T value) {
  return static_cast<uint8_t>(value);
}
// The bytes of `text` before its first NUL; all of it when there is none.
inline std::span<const uint8_t> UpToNul(std::span<const uint8_t> text) {
  return text.first(static_cast<size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));
}
// The byte of the expanded line at `pos`, 0 past its end.
inline uint8_t LineAt(const RuntimeState& rt, uint32_t pos) {
  return pos < rt.line.size() ? rt.line[pos] : 0;
}

// Read time: variables M (seconds), N (minutes), O (hours).
void ReadTime(RuntimeState& rt);

// The cursor service.
void HideCursor(RuntimeState& rt);
void ShowCursor(RuntimeState& rt);

// The exit path: shows the cursor, puts back INT 1Bh and 21h, ends with ResultCode.
[[noreturn]] void ExitProgram(RuntimeState& rt);
// Writes a fixed message ("...$"-less text) through DOS function 09h, then takes the exit
// path.
[[noreturn]] void FatalMessage(RuntimeState& rt, const char* message);

// The allocation service: a new DOS block of `paragraphs`, or "Out of memory - task
// abandoned" and the exit path.
uint16_t AllocateBlock(RuntimeState& rt, uint16_t paragraphs);
void FreeBlock(RuntimeState& rt, uint16_t segment);

// The Ctrl-C confirmation: asks "Terminate job (Y/N)?" until N (returned, its character
// upper-cased) or Y (exit path).
uint16_t ConfirmTerminate(RuntimeState& rt);

// The text page of ScreenSegment, 4000 bytes; runtime/core/text_screen.h reads it by cell.
std::span<uint8_t> Screen(RuntimeState& rt);

}  // namespace rt
