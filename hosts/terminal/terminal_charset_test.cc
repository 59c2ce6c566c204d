#include "hosts/terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include "hosts/terminal/terminal_caps.h"
#include "pc/cp437.h"

namespace hosts {
namespace {

// Under the C locale with xterm's line-drawing set: every glyph of code page 437 is one
// byte below 80h; frames and shades come from the line-drawing set, double lines as single
// ones; letters with accents as their letter.
TEST(NarrowCharsetTest, AsciiWithTheLineDrawingSet) {
  TerminalCaps caps;
  std::string error;
  ASSERT_TRUE(LoadTerminalCaps("xterm-256color", caps, error)) << error;
  const locale_t c_locale = newlocale(LC_CTYPE_MASK, "C", nullptr);
  const NarrowCharset set = MakeNarrowCharset(caps.acsc, c_locale);
  freelocale(c_locale);
  for (int b = 0; b < 256; ++b) {
    const NarrowCharset::Glyph& g = set.Find(pc::kCp437ToUnicode[static_cast<size_t>(b)]);
    const auto byte = static_cast<unsigned char>(g.byte);
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << b;
  }
  struct Case {
    char32_t glyph;
    char byte;
    bool line_drawing;
  };
  constexpr Case kCases[] = {
      {U'\u2550', 'q', true},  {U'\u2551', 'x', true},  {U'\u2554', 'l', true},
      {U'\u255B', 'j', true},  {U'\u255E', 't', true},  {U'\u2591', 'a', true},
      {U'\u00E9', 'e', false}, {U'\u00B0', 'f', true},  {U'\u263A', 'o', false},
      {U'A', 'A', false},      {U'\u00A0', ' ', false}, {U'\u2588', '#', false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(set.Find(c.glyph).byte, c.byte) << static_cast<int>(c.glyph);
    EXPECT_EQ(set.Find(c.glyph).line_drawing, c.line_drawing) << static_cast<int>(c.glyph);
  }
  for (const char32_t typed : set.typed_upper) EXPECT_EQ(typed, 0u);
}

// Without a line-drawing set, frames are ASCII too.
TEST(NarrowCharsetTest, FramesInAsciiWithoutALineDrawingSet) {
  const NarrowCharset set = MakeNarrowCharset("", nullptr);
  EXPECT_EQ(set.Find(U'\u2550').byte, '=');
  EXPECT_EQ(set.Find(U'\u2502').byte, '|');
  EXPECT_EQ(set.Find(U'\u2554').byte, '+');
  EXPECT_FALSE(set.Find(U'\u2554').line_drawing);
  EXPECT_EQ(set.Find(U'\u2592').byte, '#');
}

TEST(NarrowCharsetTest, TheProbeAnswerByItsColumn) {
  std::string rest;
  EXPECT_EQ(ReadProbeReply("\033[5;3R", rest), std::optional<bool>(true));
  EXPECT_EQ(rest, "");
  EXPECT_EQ(ReadProbeReply("a\033[A\033[12;4Rb", rest), std::optional<bool>(false));
  EXPECT_EQ(rest, "a\033[Ab");  // keys typed meanwhile stay keys
  EXPECT_EQ(ReadProbeReply("\033[12;", rest), std::nullopt);
  EXPECT_EQ(ReadProbeReply("\033[1;2P", rest), std::nullopt);
}

}  // namespace
}  // namespace hosts
