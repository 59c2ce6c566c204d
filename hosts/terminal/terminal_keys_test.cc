/*
 * Checks the two mappings to BIOS key codes, one from characters and one from terminal keys,
 * against codes written out by hand. Tables pin chosen pairs, and a sweep over 20h to 7Eh checks
 * rules that must hold for the whole printable range. Inputs without a key must give nullopt, not
 * a zero code.
 */
#include "hosts/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <cctype>

namespace hosts {
namespace {

TEST(TerminalKeysTest, CharactersBecomeUsKeyboardCodes) {
  struct Case {
    char32_t c;
    uint16_t key;
  };
  // Shifted characters keep their key's scan code: '1' and '!' are 0231h and 0221h. CR is Enter
  // but LF is Ctrl-J (240Ah), while DEL and BS both give Backspace.
  constexpr Case kCases[] = {
      {U'a', 0x1E61},      {U'A', 0x1E41},      {U'1', 0x0231},  {U'!', 0x0221}, {U' ', 0x3920},
      {U'z', 0x2C7A},      {U'/', 0x352F},      {U'?', 0x353F},  {U'~', 0x297E}, {U'`', 0x2960},
      {U'"', 0x2822},      {U'|', 0x2B7C},      {U'0', 0x0B30},  {U'=', 0x0D3D}, {U'_', 0x0C5F},
      {U'\r', 0x1C0D},     {0x1B, 0x011B},      {U'\t', 0x0F09}, {0x7F, 0x0E08}, {0x08, 0x0E08},
      {0x03, 0x2E03},      {0x01, 0x1E01},      {0x1A, 0x2C1A},  {0x00, 0x0300}, {U'\n', 0x240A},
      {U'\u00E9', 0x0082}, {U'\u2591', 0x00B0},  // code page 437 beyond ASCII: scan code 0
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(BiosKeyForCharacter(c.c), c.key) << std::hex << uint32_t{c.c};
  }
  EXPECT_EQ(BiosKeyForCharacter(U'\u20AC'), std::nullopt);  // no euro on this PC
}

// Lower and upper case of a letter are one key, and every printable character has one.
TEST(TerminalKeysTest, EveryPrintableCharacterHasItsKey) {
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    const std::optional<uint16_t> key = BiosKeyForCharacter(c);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key & 0xFF, c);
    // Scan code 0 would mark the character as typed with Alt and the keypad.
    EXPECT_NE(*key >> 8, 0);
    if (std::isalpha(static_cast<int>(c))) {
      // Bit 20h is the case bit: 'a' (61h) becomes 'A' (41h), both on scan code 1Eh.
      EXPECT_EQ(*key >> 8, *BiosKeyForCharacter(c ^ 0x20) >> 8);
    }
  }
}

TEST(TerminalKeysTest, FunctionKeysBecomeExtendedCodes) {
  struct Case {
    TerminalKey terminal;
    uint16_t key;
  };
  // Function key codes are not one run: 1 to 10 are 3Bh to 44h, 11 jumps to 85h and 13 to 54h, so
  // the cases sit at the breaks.
  const Case kCases[] = {
      {TerminalKey::kUp, 0x4800},        {TerminalKey::kDown, 0x5000},
      {TerminalKey::kLeft, 0x4B00},      {TerminalKey::kRight, 0x4D00},
      {TerminalKey::kHome, 0x4700},      {TerminalKey::kEnd, 0x4F00},
      {TerminalKey::kPageUp, 0x4900},    {TerminalKey::kPageDown, 0x5100},
      {TerminalKey::kInsert, 0x5200},    {TerminalKey::kDelete, 0x5300},
      {TerminalKey::kBackspace, 0x0E08}, {TerminalKey::kEnter, 0x1C0D},
      {TerminalKey::kBackTab, 0x0F00},   {FunctionKey(1), 0x3B00},
      {FunctionKey(10), 0x4400},         {FunctionKey(11), 0x8500},
      {FunctionKey(12), 0x8600},         {FunctionKey(13), 0x5400},
      {FunctionKey(25), 0x5E00},         {FunctionKey(36), 0x8A00},
      {TerminalKey::kCtrlLeft, 0x7300},  {TerminalKey::kCtrlPageDown, 0x7600},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(BiosKeyForTerminalKey(c.terminal), c.key) << static_cast<int>(c.terminal);
  }
  EXPECT_EQ(BiosKeyForTerminalKey(TerminalKey::kNone), std::nullopt);
}

}  // namespace
}  // namespace hosts
