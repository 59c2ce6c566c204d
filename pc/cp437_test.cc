// Code page 437 and UTF-8.
#include <gtest/gtest.h>

#include "pc/cp437.h"

namespace pc {
namespace {

TEST(Cp437, GlyphsOfTheScreen) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x0D, U'♪'}, {0x1F, U'▼'}, {0x41, U'A'},      {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0xB3, U'│'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE0, U'α'},      {0xE1, U'ß'},
      {0xE2, U'Γ'}, {0xE3, U'π'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : cases) EXPECT_EQ(kCp437ToUnicode[byte], glyph) << int{byte};
}

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
  // Byte 00h is left out because its glyph is U+0020, which maps back to 20h and not to 00h.
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = kCp437ToUnicode[static_cast<size_t>(b)];
    // 7Fh stays in the check: its glyph is ⌂, so a table search must lead back to 7Fh.
    if (b >= 0x20 && b < 0x7F) continue;  // ASCII: the glyph is the character
    EXPECT_EQ(UnicodeToCp437(glyph), b) << b;
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  EXPECT_EQ(UnicodeToCp437(U'\u00A0'), 0xFF);
  EXPECT_EQ(UnicodeToCp437(U'\x01'), 0x01);  // control characters stand for themselves
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);     // the usual stand-in for ß
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
}

TEST(Cp437, TheTableHasNoDuplicateGlyphsOutsideTheBlanks) {
  // Both loops stop before FFh and start after 00h, as 00h shares its blank with 20h and would
  // fail.
  for (int a = 1; a < 255; ++a) {
    for (int b = a + 1; b < 255; ++b) {
      EXPECT_NE(kCp437ToUnicode[static_cast<size_t>(a)], kCp437ToUnicode[static_cast<size_t>(b)])
          << a << " " << b;
    }
  }
}

TEST(Utf8, RoundTripsEveryLength) {
  // U+007F, U+07FF and U+FFFF are the last code points of one, two and three bytes, where a wrong
  // bound would show; U+1F600 takes four.
  for (const char32_t c : {U'A', U'é', U'│', U'\U0001F600', U'\x7F', U'\u07FF', U'\uFFFF'}) {
    std::string s;
    AppendUtf8(s, c);
    size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(s, pos), c);
    EXPECT_EQ(pos, s.size());
  }
}

TEST(Utf8, MalformedInputGivesNothingAndMovesOn) {
  // In order: a stray continuation byte, a cut sequence, a lead byte followed by '(', two overlong
  // forms of '/', the surrogate U+D800, U+110000 past Unicode's end, and a byte UTF-8 never uses.
  for (const char* bad : {"\x80", "\xC3", "\xC3(", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xFF"}) {
    const std::string s(bad);
    size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(s, pos), std::nullopt) << s;
    // A failure skips one byte, not the whole sequence, so a decoding loop makes progress and the
    // '(' after C3h can still be read as itself.
    EXPECT_EQ(pos, 1u);
  }
  // At the end of the text there is no byte to decode, so the result is nothing here too.
  size_t end = 3;
  EXPECT_EQ(DecodeUtf8("abc", end), std::nullopt);
}

TEST(Cp437, Utf8BecomesCodePage437WithAStandInForTheRest) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain\tASCII", "plain\tASCII"},
      {"ünd £ ½ ░▒▓", "\x81nd \x9C \xAB \xB0\xB1\xB2"},
      {"5 € 日本", "5 ? ??"},  // no byte: one stand-in per character
      {"\xFCxy", "?xy"},       // Latin-1, not UTF-8: one per byte
      {"\xE2\x94", "??"},      // a cut sequence
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(Utf8ToCp437(text), bytes) << text;
}

TEST(Cp437, ShowableTextNamesEveryControlCharacter) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain ╔═╗ é", "plain ╔═╗ é"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {"a\tb\nc\x7F", "a\\x09b\\x0Ac\\x7F"},
      {"\xC2\x9D\xC2\x9B", "\\x9D\\x9B"},  // C1 controls, CSI among them
      {"\xE2\x80\xAEtxt", "U+202Etxt"},    // a direction override
      {"bad \xFF\xC3", "bad \\xFF\\xC3"},  // bytes that are not UTF-8
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(ShowableText(text), shown) << text;
}

}  // namespace
}  // namespace pc
