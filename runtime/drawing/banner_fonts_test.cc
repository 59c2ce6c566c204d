/*
 * Checks glyph lookup, layout, line sets and font numbers, using the blocks from BaseFontBlock and
 * a few small handmade ones. Lay clears a new area and threads the pen through a text; tests then
 * compare the resulting cells and width directly, or as a readable string made by Row. Tests that
 * need another starting pen, a NUL or a handmade block call LayCharacter or FindGlyph themselves.
 * Loops over the fonts take 1, 3 and 4, because the blocks of 2 and 5 are empty. No state is
 * shared between tests.
 */
#include "runtime/drawing/banner_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pc/cp437.h"
#include "runtime/drawing/font_tables.h"

namespace rt {
namespace {

// Spacing comes from the metrics table: 1 for font 4, 0 for fonts 1 and 3. The number must be 1 to
// 5, since MetricsOf indexes with it less one.
BannerFont Font(int base_font, LineSet set = LineSet::kAsStored) {
  return BannerFont{BaseFontBlock(base_font), MetricsOf(static_cast<uint8_t>(base_font)).spacing,
                    set};
}

// The width is the final pen, so it includes the spacing after the last glyph. The area has no
// initial value; Lay clears it before laying.
struct Laid {
  BannerWorkArea area;
  int width = 0;
};

Laid Lay(const BannerFont& font, std::string_view text) {
  Laid laid;
  ClearWorkArea(laid.area);
  for (const char c : text) {
    // value() throws on the empty result for NUL, so the text must not contain one. The pen
    // accumulates: "AA" in font 4 goes from 0 to 4 to 8.
    laid.width = LayCharacter(laid.area, font, static_cast<uint8_t>(c), laid.width).value();
  }
  return laid;
}

// The first `width` cells of a work-area row as they look, blanks (20h and FFh) as spaces.
std::string Row(const Laid& laid, int row, int width = -1) {
  std::string out;
  const auto& cells = laid.area[static_cast<size_t>(row)];
  // A negative width means the whole laid width. The cells are indexed without a range check, so
  // the count must not exceed the columns of the area.
  for (int c = 0; c < (width < 0 ? laid.width : width); ++c) {
    const uint8_t b = cells[static_cast<size_t>(c)];
    // FFh is a no-break space in code page 437 and would not match the plain spaces of the
    // expected strings.
    pc::AppendUtf8(out, b == 0xFF ? U' ' : pc::kCp437ToUnicode[b]);
  }
  return out;
}

// Stricter than Row: a paper cell of FFh counts as written here, so this shows that nothing at all
// was laid.
bool AreaBlank(const BannerWorkArea& area) {
  for (const auto& row : area) {
    for (const uint8_t c : row) {
      if (c != kBlankCell) return false;
    }
  }
  return true;
}

// The keys of a block's records, in order (the terminator excluded).
std::string Keys(std::span<const uint8_t> block) {
  std::string keys;
  // Starts behind the length word and leaves out the last byte, which is the terminator in fonts 3
  // and 4 and a cell code in font 1, so no key is lost.
  for (size_t pos = 2; pos + 1 < block.size(); ++pos) {
    if (block[pos] < 0x7B) keys.push_back(static_cast<char>(block[pos]));
  }
  return keys;
}

TEST(FontBlocks, LengthWordsGiveTheWholeBlock) {
  for (const int font : {1, 3, 4}) {
    const std::span<const uint8_t> block = BaseFontBlock(font);
    ASSERT_GE(block.size(), 2u) << font;
    // For font 1 the bytes D6h and 01h give 214 + 256 = 470.
    EXPECT_EQ(block[0] | (block[1] << 8), static_cast<int>(block.size())) << font;
  }
  EXPECT_EQ(BaseFontBlock(1).size(), 470u);
  EXPECT_EQ(BaseFontBlock(4).size(), 327u);
  EXPECT_GE(BaseFontBlock(1).back(), 0x7B) << "the last glyph of font 1 ends with the block";
  EXPECT_EQ(BaseFontBlock(3).back(), 0x7A);
  EXPECT_EQ(BaseFontBlock(4).back(), 0x20);
  // Fonts 2 and 5 are valid numbers without data, 0 and 6 are out of range; all four give an empty
  // span.
  EXPECT_TRUE(BaseFontBlock(2).empty());
  EXPECT_TRUE(BaseFontBlock(5).empty());
  EXPECT_TRUE(BaseFontBlock(0).empty());
  EXPECT_TRUE(BaseFontBlock(6).empty());
}

// Comparing the whole string also catches a missing or doubled key. A doubled one would otherwise
// go unnoticed, because FindGlyph returns the first match.
TEST(FontBlocks, GlyphsComeInTheDesignedOrder) {
  EXPECT_EQ(Keys(BaseFontBlock(1)), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:");
  EXPECT_EQ(Keys(BaseFontBlock(3)),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-:");
  EXPECT_EQ(Keys(BaseFontBlock(4)), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

// Each digit in the two width strings belongs to the key at the same index. 'M', at index 12, is 6
// wide in font 1 and 3 wide in font 4, where the added 1 is the letter spacing.
TEST(FontBlocks, GlyphWidthsOfFonts1And4AreTheTablesWidths) {
  const std::string_view keys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string_view font1 = "443444442443654454444464444444444444";
  const std::string_view font4 = "333322331332333343333434333133233333";
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string key(1, keys[i]);
    EXPECT_EQ(Lay(Font(1), key).width, font1[i] - '0') << "font 1 " << key;
    EXPECT_EQ(Lay(Font(4), key).width, font4[i] - '0' + 1) << "font 4 " << key;
  }
  EXPECT_EQ(Lay(Font(1), ".").width, 2);
  EXPECT_EQ(Lay(Font(1), "-").width, 3);
  EXPECT_EQ(Lay(Font(1), ":").width, 2) << "a last row without a row end does not count";
}

TEST(FontBlocks, Font3GIsTheDesignedGlyph) {
  // FEh puts the glyph on row 1. A7h is DCh less 35h and ends a row of five cells; the later rows
  // end in AFh, which is E4h in the sixth column, hence the width of 6.
  const std::vector<uint8_t> g = {0xFE, 0xDC, 0xDC, 0xDC, 0xDC, 0xA7, 0xDB, 0xDB, 0xE3,
                                  0xDB, 0xDB, 0xAF, 0xDB, 0xDB, 0xE4, 0xDB, 0xDB, 0xAF,
                                  0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xAF, 0xFF, 0xE1, 0xE1,
                                  0xDB, 0xDB, 0xAF, 0xFF, 0xDF, 0xE3, 0xE3, 0xE3, 0xAF};
  const std::span<const uint8_t> block = BaseFontBlock(3);
  const size_t start = FindGlyph(block, 'g').value();
  // Ends the test before the iterators below could run past the block.
  ASSERT_LE(start + g.size(), block.size());
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + start, block.begin() + start + g.size()), g);
  EXPECT_LT(block[start + g.size()], 0x7B) << "the next record follows";
  EXPECT_EQ(Lay(Font(3), "g").width, 6);
}

TEST(FontBlocks, Font3GlyphsFollowTheirShapeRules) {
  for (const char key : Keys(BaseFontBlock(3))) {
    const Laid laid = Lay(Font(3), std::string(1, key));
    EXPECT_GE(laid.width, 3) << key;
    EXPECT_LE(laid.width, 8) << key;
    const bool capital_or_digit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    if (!capital_or_digit) continue;
    // Five rows of ink, then a row of shadow that starts one column in.
    EXPECT_NE(laid.area[4][0], kBlankCell) << key;
    // The shadow is shifted one column right, so the first cell of its own row is paper, not
    // shadow.
    EXPECT_EQ(laid.area[5][0], 0xFF) << key;
    int shadow_cells = 0;
    for (int c = 1; c < laid.width; ++c) {
      const uint8_t cell = laid.area[5][static_cast<size_t>(c)];
      // A blank is allowed because a row may end before the glyph's full width. The last row of
      // 'F' holds FFh, E0h, E0h and then stops, leaving the columns behind it at 20h.
      EXPECT_TRUE(cell == 0xE0 || cell == 0xFF || cell == kBlankCell) << key;
      shadow_cells += cell == 0xE0;
    }
    EXPECT_GE(shadow_cells, 2) << key;
    EXPECT_EQ(Row(laid, 6), std::string(static_cast<size_t>(laid.width), ' ')) << key;
  }
  // These letters start on row 1, so row 0 stays empty. The fixed width of 8 is the widest glyph
  // allowed above and matches the eight spaces whatever the letter's own width.
  for (const char key : std::string_view("acegmnorsuvwxz")) {
    EXPECT_EQ(Row(Lay(Font(3), std::string(1, key)), 0, 8), "        ") << key;
  }
  for (const char key : std::string_view("gjpqy")) {
    EXPECT_NE(Row(Lay(Font(3), std::string(1, key)), 6, 8), "        ") << key;
  }
}

TEST(GlyphLayout, DesignExamplesLayAsShown) {
  const Laid a1 = Lay(Font(1), "A");
  EXPECT_EQ(a1.width, 4);
  // E2h and E4h are stored as ADh and AFh; laying adds 35h to each row-end code.
  EXPECT_EQ(a1.area[0][3], 0xE2);
  EXPECT_EQ(a1.area[1][3], 0xE4);
  EXPECT_EQ(a1.area[2][0], 0xDF);

  const Laid a4 = Lay(Font(4), "A");
  EXPECT_EQ(a4.width, 4) << "3 columns and one of spacing";
  EXPECT_EQ(Row(a4, 0), "╔═╗ ");
  EXPECT_EQ(Row(a4, 1), "╠═╣ ");
  EXPECT_EQ(Row(a4, 2), "╩ ╩ ");

  const Laid colon = Lay(Font(1), ":");
  EXPECT_EQ(colon.area[1][0], 0xDF);
  EXPECT_EQ(colon.area[1][1], 0xE2);
  EXPECT_EQ(colon.area[2][0], 0xDF) << "the last row is drawn";
  // The leading FEh of the colon leaves row 0 untouched.
  EXPECT_EQ(colon.area[0][0], kBlankCell);
}

TEST(GlyphLayout, WelcomeInLineSet2IsTwentyFiveColumnsOfJoinedLines) {
  const Laid laid = Lay(Font(4, LineSet::kDoubleVertical), "WELCOME");
  // Widths with spacing are 4 + 3 + 3 + 4 + 4 + 4 + 3 = 25, the last blank column included.
  EXPECT_EQ(laid.width, 25);
  EXPECT_EQ(Row(laid, 0), "╥ ╥ ╓─ ╥  ╓─╖ ╓─╖ ╓╥╖ ╓─ ");
  EXPECT_EQ(Row(laid, 1), "║ ║ ╟─ ║  ║   ║ ║ ║ ║ ╟─ ");
  EXPECT_EQ(Row(laid, 2), "╙╨╜ ╙─ ╙─ ╙─╜ ╙─╜ ╨ ╨ ╙─ ");
  EXPECT_EQ(Row(laid, 3), std::string(25, ' '));
}

TEST(GlyphLayout, LineSetsReplaceOnlyTheDoubleLines) {
  EXPECT_EQ(Row(Lay(Font(4, LineSet::kSingle), "A"), 1), "├─┤ ");
  EXPECT_EQ(Row(Lay(Font(4, LineSet::kDoubleHorizontal), "A"), 0), "╒═╕ ");
  // DBh is not among the eleven double lines and passes through. CEh is the last of them, so the
  // third check reaches the end of the replacement row.
  EXPECT_EQ(ApplyLineSet(LineSet::kSingle, 0xDB), 0xDB);
  EXPECT_EQ(ApplyLineSet(LineSet::kAsStored, 0xCE), 0xCE);
  EXPECT_EQ(ApplyLineSet(LineSet::kDoubleVertical, 0xCE), 0xD7);
}

TEST(GlyphLayout, LowerCaseFallsBackToCapitalsOnlyWhereThereAreNone) {
  for (const int font : {1, 4}) {
    const Laid lower = Lay(Font(font), "welcome");
    const Laid upper = Lay(Font(font), "WELCOME");
    EXPECT_EQ(lower.width, upper.width) << font;
    EXPECT_EQ(lower.area, upper.area) << font;
  }
  // Font 3 has its own 'a', which the exact lookup finds before the fallback to capitals is tried.
  EXPECT_NE(Lay(Font(3), "a").area, Lay(Font(3), "A").area);
}

TEST(GlyphLayout, CharactersWithoutAGlyphLeaveTwoBlankColumns) {
  for (const int font : {1, 3, 4}) {
    // These take different paths to the same result: the space returns before any lookup, '{' is
    // 7Bh and is refused as a key, and the others are searched for and not found.
    for (const int c : {'"', '#', '!', ' ', '\'', '{'}) {
      const Laid laid = Lay(Font(font), std::string(1, static_cast<char>(c)));
      EXPECT_EQ(laid.width, 2) << font << " " << c;
      EXPECT_TRUE(AreaBlank(laid.area)) << font << " " << c;
    }
  }
}

// Read literally, "the first byte equal to c, behind a 7Ah" would find FEh inside the
// glyph of "z" in font 3; the walk compares keys only, and no font has escaped records.
TEST(GlyphLayout, CharactersFrom7BhUpHaveNoGlyphInAnyFont) {
  for (const int font : {1, 3, 4}) {
    for (int c = 0x7B; c <= 0xFF; ++c) {
      EXPECT_FALSE(FindGlyph(BaseFontBlock(font), static_cast<uint8_t>(c))) << font << " " << c;
      BannerWorkArea area;
      ClearWorkArea(area);
      // Starting at 10 shows that the pen moves on by 2 from where it was.
      EXPECT_EQ(LayCharacter(area, Font(font), static_cast<uint8_t>(c), 10), 12);
      EXPECT_TRUE(AreaBlank(area));
    }
  }
}

TEST(GlyphLayout, TerminatorsAreNoGlyphs) {
  const Laid z3 = Lay(Font(3), "z");
  EXPECT_EQ(z3.width, 6) << "font 3 draws its own z, not the 7Ah terminator";
  EXPECT_FALSE(AreaBlank(z3.area));
  EXPECT_EQ(Lay(Font(4), "z").area, Lay(Font(4), "Z").area) << "the 20h terminator is no z";
  // The length is 3, so 'Q' is the last byte and the walk stops there before comparing it.
  const std::vector<uint8_t> only_terminator = {3, 0, 'Q'};
  EXPECT_FALSE(FindGlyph(only_terminator, 'Q'));
}

TEST(GlyphLayout, NulEndsTheText) {
  BannerWorkArea area;
  EXPECT_FALSE(LayCharacter(area, Font(1), 0, 5));
}

// A small block: C3h becomes 09h before the line set, so ╠ made into ├ by set 1 stays.
TEST(GlyphLayout, SmallCircleComesBeforeTheLineSet) {
  // CDh - 35h is 98h, a row-end code. It is restored to CDh first and only then becomes C4h, so
  // row-end cells go through the line set too.
  const std::vector<uint8_t> block = {6, 0, 'A', 0xC3, 0xCC, 0xCD - 0x35};
  BannerWorkArea area;
  ClearWorkArea(area);
  EXPECT_EQ(LayCharacter(area, BannerFont{block, 0, LineSet::kSingle}, 'A', 0), 3);
  EXPECT_EQ(area[0][0], 0x09);
  EXPECT_EQ(area[0][1], 0xC3);
  EXPECT_EQ(area[0][2], 0xC4);
}

// The guard is declared after the area and so lies behind it in memory; a write just past the last
// row would change its bytes.
struct GuardedArea {
  BannerWorkArea area;
  std::array<uint8_t, 16> guard;
};

TEST(GlyphLayout, CellsPastTheWorkAreaAreCut) {
  GuardedArea g;
  g.guard.fill(0x55);
  ClearWorkArea(g.area);
  // 'W' is 8 columns wide, so 77 + 8 = 85. Columns 77 to 79 are stored and the other five are cut.
  EXPECT_EQ(LayCharacter(g.area, Font(3), 'W', 77), 85) << "the width still counts";
  EXPECT_EQ(g.area[0][77], 0xDB);
  EXPECT_EQ(g.area[0][79], 0xE2);
  // The whole glyph lies outside here, yet the pen still advances by its 8 columns.
  EXPECT_EQ(LayCharacter(g.area, Font(3), 'W', 200), 208);

  // Eight rows down: below the area. A short length word keeps the walk inside the block.
  const std::vector<uint8_t> deep = {12,   0,    'A',  0xFE, 0xFE,        0xFE, 0xFE,
                                     0xFE, 0xFE, 0xFE, 0xFE, 0xDB - 0x35, 0xDB, 0xDB};
  // Eight FEh codes lead to row 8, where the single cell is cut, but its row end still gives width
  // 1. The last two bytes lie beyond the length of 12 and are not read.
  EXPECT_EQ(LayCharacter(g.area, BannerFont{deep, 0, LineSet::kAsStored}, 'A', 0), 1);
  for (const uint8_t b : g.guard) EXPECT_EQ(b, 0x55);
}

// 15 is the first number past the table. Numbers that large take entry 0, which holds the same
// style as 3.
TEST(FontNumbers, ZeroAndNumbersAbove14CountAs3) {
  for (const int n : {0, 3, 15, 255, 256, 65535}) {
    const FontStyle style = StyleOfFontNumber(static_cast<uint16_t>(n));
    EXPECT_EQ(style.base_font, 3) << n;
    EXPECT_FALSE(style.two_colour) << n;
    EXPECT_FALSE(style.sets_shadow_attributes) << n;
  }
}

TEST(FontNumbers, EachNumberHasItsBaseFontAndDrawing) {
  struct Case {
    uint16_t number;
    uint8_t base;
    bool two_colour, shadow_attributes;
    LineSet set;
  };
  // Number 3 is left to the test above. 6 to 8 repeat base fonts 1 to 3 in two colours; 9 to 14
  // alternate between 4 and 5, one pair for each line set.
  const Case cases[] = {
      {1, 1, false, false, LineSet::kAsStored},
      {2, 2, false, false, LineSet::kAsStored},
      {4, 4, false, false, LineSet::kAsStored},
      {5, 5, false, false, LineSet::kAsStored},
      {6, 1, true, true, LineSet::kAsStored},
      {7, 2, true, true, LineSet::kAsStored},
      {8, 3, true, true, LineSet::kAsStored},
      {9, 4, false, true, LineSet::kSingle},
      {10, 5, false, true, LineSet::kSingle},
      {11, 4, false, true, LineSet::kDoubleVertical},
      {12, 5, false, true, LineSet::kDoubleVertical},
      {13, 4, false, true, LineSet::kDoubleHorizontal},
      {14, 5, false, true, LineSet::kDoubleHorizontal},
  };
  for (const Case& c : cases) {
    const FontStyle style = StyleOfFontNumber(c.number);
    EXPECT_EQ(style.base_font, c.base) << c.number;
    EXPECT_EQ(style.two_colour, c.two_colour) << c.number;
    EXPECT_EQ(style.sets_shadow_attributes, c.shadow_attributes) << c.number;
    EXPECT_EQ(style.line_set, c.set) << c.number;
  }
}

}  // namespace
}  // namespace rt
