// The PC's keyboard as the BIOS reports it: a 16-bit key code, the scan code of the key in
// the high byte and the character it types (0 for a function or cursor key) in the low
// byte. The scan codes and named keys below, and the US layout that both hosts type with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

constexpr uint16_t KeyCode(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>((scan << 8) | character);
}
constexpr uint8_t ScanCode(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
constexpr uint8_t KeyCharacter(uint16_t key) { return static_cast<uint8_t>(key); }

// Scan codes.
inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanBackspace = 0x0E;
inline constexpr uint8_t kScanTab = 0x0F;
inline constexpr uint8_t kScanEnter = 0x1C;
inline constexpr uint8_t kScanC = 0x2E;
inline constexpr uint8_t kScanSpace = 0x39;
inline constexpr uint8_t kScanF1 = 0x3B;  // F1 to F10 follow on: 3Bh to 44h
inline constexpr uint8_t kScanF10 = 0x44;
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPgUp = 0x49;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPgDn = 0x51;
inline constexpr uint8_t kScanIns = 0x52;
inline constexpr uint8_t kScanDel = 0x53;

// Characters of keys.
inline constexpr uint8_t kCharEnter = 0x0D;
inline constexpr uint8_t kCharEsc = 0x1B;
inline constexpr uint8_t kCharCtrlC = 0x03;

// Whole key codes.
inline constexpr uint16_t kKeyEnter = KeyCode(kScanEnter, kCharEnter);  // 1C0Dh
inline constexpr uint16_t kKeyEsc = KeyCode(kScanEsc, kCharEsc);        // 011Bh
inline constexpr uint16_t kKeyCtrlC = KeyCode(kScanC, kCharCtrlC);      // 2E03h
inline constexpr uint16_t kKeyUp = KeyCode(kScanUp, 0);
inline constexpr uint16_t kKeyDown = KeyCode(kScanDown, 0);
inline constexpr uint16_t kKeyLeft = KeyCode(kScanLeft, 0);
inline constexpr uint16_t kKeyRight = KeyCode(kScanRight, 0);
inline constexpr uint16_t kKeyHome = KeyCode(kScanHome, 0);
inline constexpr uint16_t kKeyEnd = KeyCode(kScanEnd, 0);
inline constexpr uint16_t kKeyPgUp = KeyCode(kScanPgUp, 0);
inline constexpr uint16_t kKeyPgDn = KeyCode(kScanPgDn, 0);
inline constexpr uint16_t kKeyIns = KeyCode(kScanIns, 0);
inline constexpr uint16_t kKeyDel = KeyCode(kScanDel, 0);

// The US layout: the key that types `c`, printable ASCII with its scan code, shifted
// characters too ('a' 1E61h, 'A' 1E41h, '!' 0221h, ' ' 3920h). Any other glyph of code page
// 437 (é, ☺, █) comes as Alt and the numeric keypad make it: scan code 0, the glyph's byte.
// Nothing for an ASCII control character or a character code page 437 lacks.
std::optional<uint16_t> KeyForCharacter(char32_t c);

// The key named `name` ("Enter", "F1", "Ctrl-C", ...; case is ignored); nothing for a name
// that is not a key.
std::optional<uint16_t> NamedKey(std::string_view name);

// The key `code` as a headless run types it: its name ("Enter"), the character of the US
// layout that types it ("g", "!"), or "key:HHHH".
std::string KeyName(uint16_t code);

}  // namespace pc
