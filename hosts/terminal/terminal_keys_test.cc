#include "hosts/terminal/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <cctype>

namespace hosts {
namespace {

TEST(TerminalKeysTest, CharactersBecomeUsKeyboardCodes) {
  struct Case {
    char32_t c;
    uint16_t key;
  };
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
    EXPECT_NE(*key >> 8, 0);
    if (std::isalpha(static_cast<int>(c))) {
      EXPECT_EQ(*key >> 8, *BiosKeyForCharacter(c ^ 0x20) >> 8);
    }
  }
}

TEST(TerminalKeysTest, FunctionKeysBecomeExtendedCodes) {
  struct Case {
    int curses;
    uint16_t key;
  };
  const Case kCases[] = {
      {KEY_UP, 0x4800},    {KEY_DOWN, 0x5000},  {KEY_LEFT, 0x4B00},      {KEY_RIGHT, 0x4D00},
      {KEY_HOME, 0x4700},  {KEY_END, 0x4F00},   {KEY_PPAGE, 0x4900},     {KEY_NPAGE, 0x5100},
      {KEY_IC, 0x5200},    {KEY_DC, 0x5300},    {KEY_BACKSPACE, 0x0E08}, {KEY_ENTER, 0x1C0D},
      {KEY_BTAB, 0x0F00},  {KEY_F(1), 0x3B00},  {KEY_F(10), 0x4400},     {KEY_F(11), 0x8500},
      {KEY_F(12), 0x8600}, {KEY_F(13), 0x5400}, {KEY_F(25), 0x5E00},     {KEY_SLEFT, 0x4B00},
  };
  for (const Case& c : kCases) EXPECT_EQ(BiosKeyForFunctionKey(c.curses), c.key) << c.curses;
  EXPECT_EQ(BiosKeyForFunctionKey(KEY_F(40)), std::nullopt);
  EXPECT_EQ(BiosKeyForFunctionKey(KEY_MOUSE), std::nullopt);
  EXPECT_EQ(BiosKeyForFunctionKey(KEY_RESIZE), std::nullopt);
}

}  // namespace
}  // namespace hosts
