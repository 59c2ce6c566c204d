/*
 * Checks the US layout through KeyForCharacter: printable ASCII keeps its own byte beside a
 * nonzero scan code, and characters without a key are refused.
 */
#include "pc/keyboard.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(KeyCodes, EveryPrintableCharacterHasAKeyAndCapitalsShareScanCodes) {
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    const std::optional<uint16_t> key = KeyForCharacter(c);
    ASSERT_TRUE(key.has_value()) << static_cast<int>(c);
    EXPECT_EQ(*key & 0xFF, c);
    EXPECT_NE(*key >> 8, 0) << static_cast<int>(c);
  }
  for (char32_t c = 'a'; c <= 'z'; ++c) {
    // Capitals lie 20h below their small letters: 'a' 61h, 'A' 41h.
    EXPECT_EQ(*KeyForCharacter(c) >> 8, *KeyForCharacter(c - 0x20) >> 8);
  }
  EXPECT_FALSE(KeyForCharacter(U'\x01').has_value());
  EXPECT_FALSE(KeyForCharacter(U'\x7F').has_value());
  EXPECT_FALSE(KeyForCharacter(U'€').has_value());
}

}  // namespace
}  // namespace pc
