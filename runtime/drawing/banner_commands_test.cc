/*
 * Runs banner and marquee command lines through a test runtime, then checks the text page and the
 * state that the commands leave for later ones. Most page checks first fill the screen with a
 * known pattern, so that an untouched, overwritten or shifted cell can be told apart. Font, shadow
 * and window state lives in the runtime and carries over from one command to the next within a
 * test. The timing tests compare the host clock before and after a marquee, on a colour and on a
 * monochrome machine.
 */
#include "runtime/drawing/banner_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;

// The mask 0Dh has bits 0, 2 and 3 set, and SetUpFont tests bit (base font - 1): fonts 1, 3 and 4
// can draw, while 2 and 5 are lacking. The missing-font test depends on this choice.
void InstallBannerProgram(ProgramAssembly& p) {
  testing::InstallBasicModules(p);
  InstallBannerModule(p);
  InstallBannerFonts(p, 0x0D);
}

pc::MachineConfig Mono() {
  pc::MachineConfig config;
  config.mono = true;
  return config;
}

// GoogleTest builds a new fixture for each test, so a window, font or page set in one test does
// not reach the next.
struct BannerTest : ::testing::Test {
  TestRuntime t{InstallBannerProgram};

  // The window the title sequence opens ("`116,18,41,5"), without the window module.
  void OpenTitleWindow() {
    t.rt.window_top = 16;
    t.rt.window_left = 18;
    t.rt.window_width = 41;
    t.rt.window_height = 5;
    // The origin repeats top and left as a page offset, so the three must be changed together.
    t.rt.window_origin = pc::CellOffset(16, 18);
    t.rt.var('B') = 0;
  }
  // Every cell of the screen: a digit of its column, attribute 07h.
  void FillWithColumnDigits() {
    const std::span<uint8_t> screen = Screen(t.rt);
    for (size_t cell = 0; cell < 2000; ++cell) {
      // The digit repeats every ten columns: column 73 holds '3'. A row scrolled left by n cells
      // therefore shows its shift, except when n is a multiple of ten.
      screen[cell * 2] = static_cast<uint8_t>('0' + cell % 80 % 10);
      screen[cell * 2 + 1] = 0x07;
    }
  }
  // Returns a copy, because Screen gives a view that would change along with the page and make a
  // before-and-after comparison pointless.
  std::vector<uint8_t> Page() {
    const std::span<uint8_t> screen = Screen(t.rt);
    return {screen.begin(), screen.end()};
  }
  // Columns [from, to) of a screen row, FFh blanks shown as spaces.
  std::string Cells(int row, int from, int to) {
    std::string cells = Slice(t.Row(row), from, to);
    for (size_t at = cells.find("\u00A0"); at != std::string::npos; at = cells.find("\u00A0")) {
      // U+00A0 takes two bytes in UTF-8, hence the length of 2; each replacement shortens the
      // string, so the search starts again.
      cells.replace(at, 2, " ");
    }
    return cells;
  }
  // Counts columns by code point, since a box-drawing character takes three bytes on screen
  // column's worth of text. Bytes of the form 10xxxxxx continue a character and do not start a new
  // column.
  static std::string Slice(const std::string& utf8, int from, int to) {
    std::string out;
    int column = 0;
    for (size_t i = 0; i < utf8.size(); ++column) {
      size_t next = i + 1;
      while (next < utf8.size() && (static_cast<uint8_t>(utf8[next]) & 0xC0) == 0x80) ++next;
      if (column >= from && column < to) out += utf8.substr(i, next - i);
      i = next;
    }
    return out;
  }
};

TEST_F(BannerTest, WelcomeLandsCentredInTheTitleWindowAndLeavesItsLowerRows) {
  OpenTitleWindow();
  t.Run("=A0,15");
  // What "5F,,,,WELCOME" leaves: the window filled in black on white.
  const std::span<uint8_t> screen = Screen(t.rt);
  for (int row = 16; row < 21; ++row) {
    for (int column = 18; column < 59; ++column) {
      screen[pc::CellOffset(row, column)] = 'w';
      screen[pc::CellOffset(row, column) + 1] = 0xF0;
    }
  }
  t.Run("41,,11,WELCOME");
  EXPECT_EQ(t.rt.var('B'), 1);
  // The banner is 25 columns wide, so centring in the 41-column window gives (41 - 25) div 2 = 8,
  // which is screen column 18 + 8 = 26.
  EXPECT_EQ(t.rt.var('C'), 8);
  EXPECT_EQ(t.rt.draw_row, 1);
  EXPECT_EQ(t.rt.banner_font, 4);
  EXPECT_EQ(Cells(16, 18, 59), std::string(41, 'w'));
  EXPECT_EQ(Cells(17, 18, 59), "wwwwwwww╥ ╥ ╓─ ╥  ╓─╖ ╓─╖ ╓╥╖ ╓─ wwwwwwww");
  EXPECT_EQ(Cells(18, 18, 59), "wwwwwwww║ ║ ╟─ ║  ║   ║ ║ ║ ║ ╟─ wwwwwwww");
  EXPECT_EQ(Cells(19, 18, 59), "wwwwwwww╙╨╜ ╙─ ╙─ ╙─╜ ╙─╜ ╨ ╨ ╙─ wwwwwwww");
  EXPECT_EQ(Cells(20, 18, 59), std::string(41, 'w')) << "rows 4 and below keep their contents";
  for (int column = 26; column < 51; ++column) EXPECT_EQ(t.Attr(17, column), 0xF0);

  // BannerFont is now 4: an empty font field draws the stored double lines.
  t.Run("43,,,WELCOME");
  // Window row 3 is screen row 19, so this banner's first row replaces the third row of the one
  // before.
  EXPECT_EQ(Cells(19, 26, 30), "╦ ╦ ");
  EXPECT_EQ(Cells(20, 26, 30), "║ ║ ");
  EXPECT_EQ(t.rt.banner_font, 4);
}

TEST_F(BannerTest, FontsTheProgramLacksDrawNothingButStillSetShadowFlag) {
  for (const int number : {2, 5, 7, 10, 12, 14}) {
    FillWithColumnDigits();
    const std::vector<uint8_t> before = Page();
    // Starts the flag at the opposite of the expected value, so the check fails if the command
    // leaves it alone.
    t.rt.shadow_flag = number == 7 ? 0 : 1;
    t.Run("40,0," + std::to_string(number) + ",WELCOME");
    EXPECT_EQ(Page(), before) << number;
    // Two-colour font 7 turns ShadowFlag on (colour screen) though it draws nothing.
    EXPECT_EQ(t.rt.shadow_flag, number == 7 ? 1 : 0) << number;
    EXPECT_EQ(t.rt.banner_font, number == 2 || number == 7 ? 2 : 5) << number;
  }
}

TEST_F(BannerTest, FontNumbersZeroAndAbove14DrawAsFont3) {
  t.Run("=B");
  t.Run("40,0,3,Ag:");
  const std::vector<uint8_t> as_three = Page();
  for (const char* number : {"0", "15", "255"}) {
    t.Run("=B");
    t.Run(std::string("40,0,") + number + ",Ag:");
    EXPECT_EQ(Page(), as_three) << number;
    EXPECT_EQ(t.rt.banner_font, 3);
  }
}

TEST_F(BannerTest, EmptyTextDrawsNothing) {
  FillWithColumnDigits();
  const std::vector<uint8_t> before = Page();
  // With no character laid the width is 0. RowLeftOut then tests an empty range, which counts as
  // blank, and no row reaches the text writer.
  t.Run("40,0,1,");
  t.Run("40,0,1");
  EXPECT_EQ(Page(), before);
}

TEST_F(BannerTest, BlankRowsAreLeftOutAndTheRestCoverTheirRectangle) {
  FillWithColumnDigits();
  t.Run("=A7,1");
  t.Run("42,10,1,-");  // font 1 "-": one row, FE DF E3 AD
  EXPECT_EQ(Cells(2, 10, 13), "012") << "row 0 of the work area is blank";
  // The banner is 3 columns wide: its blank third cell overwrites column 12, and column 13 keeps
  // its '3'.
  EXPECT_EQ(Cells(3, 10, 14), "▀▀ 3");
  EXPECT_EQ(t.Attr(3, 12), 0x17);
  EXPECT_EQ(Cells(4, 10, 13), "012");
}

TEST_F(BannerTest, AWideBannerIsCutAtTheScreensEdge) {
  FillWithColumnDigits();
  t.Run("40,0,3,WWWWWWWWWWWW");  // 12 glyphs of 8 columns
  EXPECT_EQ(t.Char(0, 78), 0xDB) << "the tenth W starts at column 72";
  EXPECT_EQ(t.Char(0, 79), 0x20);
  EXPECT_EQ(t.Char(5, 0), 0xFF);
  // The work area has 560 / 80 = 7 rows, so screen row 7 lies below the banner.
  EXPECT_EQ(t.Char(7, 0), '0');
}

TEST_F(BannerTest, TwoColourFontUsesTheShadowAttributesOnColour) {
  t.Run("=A14,1,4");  // I = 1Eh, J background red
  t.Run("40,0,8,A");
  EXPECT_EQ(t.rt.shadow_flag, 1);
  // I = 1Eh is colour Eh on background 1, and red is 4. The first attribute puts the text colour
  // on red (4Eh), the second puts red on the text's background (14h).
  EXPECT_EQ(t.rt.shadow_attr_a, 0x4E);
  EXPECT_EQ(t.rt.shadow_attr_b, 0x14);
  EXPECT_EQ(t.Char(0, 0), 0xDB);
  EXPECT_EQ(t.Attr(0, 0), 0x1E);
  EXPECT_EQ(t.Char(1, 6), 0xFF) << "E4h: whole cell shadow";
  EXPECT_EQ(t.Attr(1, 6), 0x4E);
  EXPECT_EQ(t.Char(5, 1), 0xDF) << "E0h: upper half shadow";
  EXPECT_EQ(t.Attr(5, 1), 0x14);
}

TEST_F(BannerTest, OneColourFontsKeepTheShadowAttributes) {
  t.Run("=A14,1,4");
  t.rt.shadow_attr_a = 0x07;
  t.rt.shadow_attr_b = 0x07;
  t.Run("40,0,1,A");
  EXPECT_EQ(t.rt.shadow_attr_a, 0x07);
  // Font 11 sets the shadow attributes although it draws in one colour, so they change while the
  // flag stays 0.
  t.Run("40,0,11,A");
  EXPECT_EQ(t.rt.shadow_attr_a, 0x4E);
  EXPECT_EQ(t.rt.shadow_flag, 0);
}

TEST(BannerMono, TwoColourFontComesOutPlainOnMonochrome) {
  TestRuntime t(InstallBannerProgram, "QUIT\n", Mono());
  t.Run("=A7,0,7");
  const uint16_t text_attribute = t.rt.var('I');
  t.Run("40,0,8,Ag");
  EXPECT_EQ(t.rt.shadow_flag, 0);
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 14; ++column) {
      const uint8_t c = t.Char(row, column);
      EXPECT_TRUE(c == 0xDB || c == 0xDC || c == 0xDF || c == 0x20 || c == 0xFF)
          << row << "," << column << " holds " << int{c};
      EXPECT_EQ(t.Attr(row, column), text_attribute);
    }
  }
}

// ---- Marquee ---------------------------------------------------------------------------

TEST_F(BannerTest, MarqueeOfABInFont1TakesEightSteps) {
  FillWithColumnDigits();
  // Width 79 covers 80 cells, because the band's right edge is left + width and is itself
  // included.
  t.Run("20,0,79,1,AB");
  std::string shifted;
  for (int c = 8; c < 80; ++c) shifted.push_back(static_cast<char>('0' + c % 10));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Cells(row, 0, 72), shifted) << row;
  EXPECT_EQ(Cells(0, 72, 80), "█▀█ █▀█ ");
  EXPECT_EQ(Cells(2, 72, 80), "▀ ▀ ▀▀▀ ");
  EXPECT_EQ(Cells(3, 0, 80).substr(0, 10), "0123456789") << "only the font's 3 rows move";
  EXPECT_EQ(t.rt.current_width, 79);
}

TEST_F(BannerTest, MarqueeBlankAddsTwoStepsAndDefaultWidthCoversTheScreen) {
  FillWithColumnDigits();
  t.Run("20,,,1,A B");
  EXPECT_EQ(t.rt.var('C'), 0);
  EXPECT_EQ(t.rt.current_width, 79);
  // Column 10 also holds a '0', so ten steps leave the row's start reading as before; the letters
  // at the right edge show the movement.
  EXPECT_EQ(Cells(0, 0, 3), "012") << "4 + 2 + 4 steps";
  EXPECT_EQ(Cells(0, 70, 80), "█▀█   █▀█ ");
}

TEST_F(BannerTest, MarqueeCentresItsBandAndKeepsWhatLiesOutside) {
  FillWithColumnDigits();
  t.Run("23,,70,3,\"I\"");  // quote (2), I (3), quote (2): 7 steps
  // (80 - 70) div 2 = 5, so the band runs from column 5 to column 75 inclusive.
  EXPECT_EQ(t.rt.var('C'), 5);
  EXPECT_EQ(Cells(3, 0, 5), "01234");
  EXPECT_EQ(Cells(3, 5, 8), "234") << "columns 5.. took what stood 7 columns right";
  EXPECT_EQ(Cells(3, 69, 71), "  ") << "the opening quote has no glyph";
  EXPECT_EQ(t.Char(3, 71), 0xDB);
  EXPECT_EQ(t.Char(3, 72), 0xDB);
  EXPECT_EQ(Cells(3, 76, 80), "6789") << "right of the band: not touched";
  EXPECT_EQ(t.rt.banner_font, 3);
}

TEST_F(BannerTest, MarqueeReadsAFontNumberAtTheStartOfItsText) {
  t.Run("20,0,20,1,4AB");
  EXPECT_EQ(t.rt.banner_font, 4);
  // The quote stops the second font reading from finding a number, so font 1 stays and the 4 is
  // part of the text.
  t.Run("20,0,20,1,\"4AB\"");
  EXPECT_EQ(t.rt.banner_font, 1);
}

TEST_F(BannerTest, MarqueeBandPastTheScreenIsClippedToIt) {
  t.rt.window_left = 60;
  t.rt.window_top = 20;
  t.rt.window_width = 20;
  t.rt.window_height = 5;
  t.rt.window_origin = pc::CellOffset(20, 60);
  FillWithColumnDigits();
  // The right edge is min(60 + 10 + 40, 79) = 79, and only 25 - 23 = 2 of the 7 rows fit. Three
  // steps bring column 73's '3' to column 70.
  t.Run("23,10,40,3,I");  // 7 rows from screen row 23, columns 70 to 110
  EXPECT_EQ(Cells(23, 69, 80), "93456789██ ") << "I entered at the screen's last column";
  EXPECT_EQ(Cells(24, 76, 80), "9██ ");
  t.Run("20,90,10,1,AB");  // entirely right of the screen: nothing to draw, no fault
}

TEST_F(BannerTest, MarqueePacesItsStepsByTheRetraceOnColour) {
  const int64_t start = t.host.now;
  t.Run("20,0,79,1,AB");
  const int64_t elapsed = t.host.now - start;
  // Eight steps wait for eight retraces. The first wait may begin partway through a period, so the
  // bounds allow one period either way.
  EXPECT_GE(elapsed, 7 * 1000000 / 70);
  EXPECT_LE(elapsed, 9 * 1000000 / 70);
}

TEST(BannerMono, MarqueePacesItsStepsByTheDosClock) {
  TestRuntime t(InstallBannerProgram, "QUIT\n", Mono());
  const int64_t start = t.host.now;
  t.Run("20,0,79,1,AB");
  const int64_t elapsed = t.host.now - start;
  // On monochrome each step polls until the DOS time reading changes, so the eight steps are
  // measured in clock ticks, again with one tick of slack either way.
  EXPECT_GE(elapsed, 7 * 54925);
  EXPECT_LE(elapsed, 9 * 54925);
  EXPECT_EQ(t.Char(0, 72), 0xDB);
}

}  // namespace
}  // namespace rt
