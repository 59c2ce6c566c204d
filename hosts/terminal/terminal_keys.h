// The keys a terminal reports, as the BIOS key codes a US keyboard makes for them: scan
// code in the high byte, character in the low byte ('a' 1E61h, Enter 1C0Dh, Up 4800h,
// F1 3B00h, Ctrl-C 2E03h).
#pragma once

#include <cstdint>
#include <optional>

#include "hosts/terminal/terminal_caps.h"

namespace hosts {

// The key for a character the terminal sent (a character it typed): printable ASCII
// with its key's scan code; control characters as Ctrl with their letter, except Enter
// (CR), Tab, Backspace (BS and DEL) and Esc; another character of code page 437 with scan
// code 0, as Alt and the keypad type it. Nothing for a character the PC has no key for.
std::optional<uint16_t> BiosKeyForCharacter(char32_t c);

// The key for a terminal's function or editing key; nothing for kNone.
std::optional<uint16_t> BiosKeyForTerminalKey(TerminalKey key);

}  // namespace hosts
