// The US layout of the PC's keyboard and the names of its keys.
#include "pc/keyboard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "pc/cp437.h"

namespace pc {

namespace {

// Letters are listed in lower case only, so a lookup must fold the character first, as AsciiKey
// does.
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

// KeyName returns the first entry whose code matches, so if two names share a code, the earlier
// one is the name shown. NamedKey reads the same table the other way.
constexpr NamedKeyEntry kNamedKeys[] = {
    {"Enter", kKeyEnter},
    {"Esc", kKeyEsc},
    {"Tab", KeyCode(kScanTab, '\t')},
    {"Backspace", KeyCode(kScanBackspace, '\b')},
    {"Space", KeyCode(kScanSpace, ' ')},
    {"Up", kKeyUp},
    {"Down", kKeyDown},
    {"Left", kKeyLeft},
    {"Right", kKeyRight},
    {"Home", kKeyHome},
    {"End", kKeyEnd},
    {"PgUp", kKeyPgUp},
    {"PgDn", kKeyPgDn},
    {"Ins", kKeyIns},
    {"Del", kKeyDel},
    {"F1", KeyCode(kScanF1, 0)},
    {"F2", KeyCode(kScanF1 + 1, 0)},
    {"F3", KeyCode(kScanF1 + 2, 0)},
    {"F4", KeyCode(kScanF1 + 3, 0)},
    {"F5", KeyCode(kScanF1 + 4, 0)},
    {"F6", KeyCode(kScanF1 + 5, 0)},
    {"F7", KeyCode(kScanF1 + 6, 0)},
    {"F8", KeyCode(kScanF1 + 7, 0)},
    {"F9", KeyCode(kScanF1 + 8, 0)},
    {"F10", KeyCode(kScanF10, 0)},
    {"Ctrl-C", kKeyCtrlC},
};

// The four-iterator form of std::equal also compares lengths, so "F1" does not match "F10".
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Only the search uses the lower-case form; the code keeps the character as given. 'A' and 'a'
// therefore share scan code 1Eh but yield different key codes.
std::optional<uint16_t> AsciiKey(char c) {
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const CharacterKey& entry : kCharacterKeys) {
    if (entry.character == lower) return KeyCode(entry.scan, static_cast<uint8_t>(c));
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint16_t> KeyForCharacter(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return AsciiKey(static_cast<char>(c));
  // What is left below 80h is control characters and DEL, which have no character key here; some
  // of them can be had through NamedKey.
  if (c < 0x80) return std::nullopt;
  const std::optional<uint8_t> byte = pc::UnicodeToCp437(c);
  if (!byte) return std::nullopt;
  // Characters beyond ASCII have no key in the table, so they carry scan code 0 and their code
  // page 437 byte.
  return KeyCode(0, *byte);
}

std::optional<uint16_t> NamedKey(std::string_view name) {
  for (const NamedKeyEntry& entry : kNamedKeys) {
    if (SameName(entry.name, name)) return entry.code;
  }
  return std::nullopt;
}

// Tries the named keys, then a plain character, and falls back to the code in hexadecimal, so
// every code gets some text.
std::string KeyName(uint16_t code) {
  for (const NamedKeyEntry& entry : kNamedKeys) {
    if (entry.code == code) return std::string(entry.name);
  }
  const char c = static_cast<char>(KeyCharacter(code));
  // Space is left out because the table already names it. Comparing the whole code, not just the
  // character, keeps a code with the same character but another scan code from passing for the
  // ordinary key; it is printed in hexadecimal instead, as are bytes from 80h up.
  if (c > 0x20 && c < 0x7F && AsciiKey(c) == code) return std::string(1, c);
  char hex[16];
  std::snprintf(hex, sizeof hex, "key:%04X", static_cast<unsigned>(code));
  return hex;
}

}  // namespace pc
