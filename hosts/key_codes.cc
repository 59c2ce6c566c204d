/*
 * Turns characters and key names into 16-bit BIOS key codes, with the scan code in the high byte
 * and the character in the low one. Two constant tables are searched from the top, and a miss
 * gives an empty optional, not a zero code.
 */
#include "hosts/key_codes.h"

#include <algorithm>
#include <cctype>

#include "pc/cp437.h"

namespace hosts {

namespace {

// Characters on one key share its scan code: '1' and '!' both have 0x02.
struct CharacterKey {
  char character;
  uint8_t scan;
};

// Every printable ASCII character, by the key that types it (shifted or not).
constexpr CharacterKey kCharacterKeys[] = {
    {' ', 0x39},
    {'!', 0x02},
    {'"', 0x28},
    {'#', 0x04},
    {'$', 0x05},
    {'%', 0x06},
    {'&', 0x08},
    {'\'', 0x28},
    {'(', 0x0A},
    {')', 0x0B},
    {'*', 0x09},
    {'+', 0x0D},
    {',', 0x33},
    {'-', 0x0C},
    {'.', 0x34},
    {'/', 0x35},
    {'0', 0x0B},
    {'1', 0x02},
    {'2', 0x03},
    {'3', 0x04},
    {'4', 0x05},
    {'5', 0x06},
    {'6', 0x07},
    {'7', 0x08},
    {'8', 0x09},
    {'9', 0x0A},
    {':', 0x27},
    {';', 0x27},
    {'<', 0x33},
    {'=', 0x0D},
    {'>', 0x34},
    {'?', 0x35},
    {'@', 0x03},
    {'[', 0x1A},
    {'\\', 0x2B},
    {']', 0x1B},
    {'^', 0x07},
    {'_', 0x0C},
    {'`', 0x29},
    {'{', 0x1A},
    {'|', 0x2B},
    {'}', 0x1B},
    {'~', 0x29},
    // Letters, a to z; capitals share the scan codes.
    {'a', 0x1E},
    {'b', 0x30},
    {'c', 0x2E},
    {'d', 0x20},
    {'e', 0x12},
    {'f', 0x21},
    {'g', 0x22},
    {'h', 0x23},
    {'i', 0x17},
    {'j', 0x24},
    {'k', 0x25},
    {'l', 0x26},
    {'m', 0x32},
    {'n', 0x31},
    {'o', 0x18},
    {'p', 0x19},
    {'q', 0x10},
    {'r', 0x13},
    {'s', 0x1F},
    {'t', 0x14},
    {'u', 0x16},
    {'v', 0x2F},
    {'w', 0x11},
    {'x', 0x2D},
    {'y', 0x15},
    {'z', 0x2C},
};

struct NamedKeyEntry {
  std::string_view name;
  uint16_t code;
};

// Keys that type no character have a zero low byte, as Up does with 0x4800.
constexpr NamedKeyEntry kNamedKeys[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},    {"Tab", 0x0F09},  {"Backspace", 0x0E08},
    {"Space", 0x3920}, {"Up", 0x4800},     {"Down", 0x5000}, {"Left", 0x4B00},
    {"Right", 0x4D00}, {"Home", 0x4700},   {"End", 0x4F00},  {"PgUp", 0x4900},
    {"PgDn", 0x5100},  {"Ins", 0x5200},    {"Del", 0x5300},  {"F1", 0x3B00},
    {"F2", 0x3C00},    {"F3", 0x3D00},     {"F4", 0x3E00},   {"F5", 0x3F00},
    {"F6", 0x4000},    {"F7", 0x4100},     {"F8", 0x4200},   {"F9", 0x4300},
    {"F10", 0x4400},   {"Ctrl-C", 0x2E03},
};

uint16_t Key(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>((scan << 8) | character);
}

// Ignores case. Lengths must agree too, so "F1" does not match "F10". The casts matter because
// tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The lowered letter only finds the scan code; the original goes into the result. 'A' finds the
// entry of 'a', 0x1E, and gives 0x1E41, while 'a' gives 0x1E61.
std::optional<uint16_t> AsciiKey(char c) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const CharacterKey& entry : kCharacterKeys) {
    if (entry.character == lower) return Key(entry.scan, static_cast<uint8_t>(c));
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint16_t> KeyForCharacter(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return AsciiKey(static_cast<char>(c));
  // What is left below 0x80 is control characters and 0x7F, which are refused before the code page
  // lookup.
  if (c < 0x80) return std::nullopt;
  const std::optional<uint8_t> byte = pc::UnicodeToCp437(c);
  if (!byte) return std::nullopt;
  // No key of the table types these, so the scan code is 0: é, 0x82 in code page 437, becomes
  // 0x0082.
  return Key(0, *byte);
}

std::optional<uint16_t> NamedKey(std::string_view name) {
  for (const NamedKeyEntry& entry : kNamedKeys) {
    if (SameName(entry.name, name)) return entry.code;
  }
  return std::nullopt;
}

}  // namespace hosts
