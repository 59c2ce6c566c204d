// The keys a terminal reports, as the BIOS key codes a US keyboard makes for them: scan
// code in the high byte, character in the low byte ('a' 1E61h, Enter 1C0Dh, Up 4800h,
// F1 3B00h, Ctrl-C 2E03h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace hosts {

// The key for a character the terminal sent (curses' wget_wch with OK): printable ASCII
// with its key's scan code; control characters as Ctrl with their letter, except Enter
// (CR), Tab, Backspace (BS and DEL) and Esc; another character of code page 437 with scan
// code 0, as Alt and the keypad type it. Nothing for a character the PC has no key for.
std::optional<uint16_t> BiosKeyForCharacter(char32_t c);

// The key for a curses function key (KEY_UP, KEY_F(1), KEY_BACKSPACE...); nothing for a
// code it does not know.
std::optional<uint16_t> BiosKeyForFunctionKey(int key);

// A function key that only the terminal's extended terminfo names (Ctrl with an arrow):
// the curses code it has on this terminal, and its BIOS key.
struct ExtendedKey {
  int curses_code;
  uint16_t bios_code;
};

// The extended keys this terminal defines; call with a curses screen set up.
std::vector<ExtendedKey> ExtendedKeysOfTerminal();

}  // namespace hosts
