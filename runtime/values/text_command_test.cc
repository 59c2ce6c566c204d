// The text command 'N': position, prepared text and way of drawing, end to end.
#include <gtest/gtest.h>

#include <string>

#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::Cp437;
using testing::TestRuntime;

// Screen rows come back at full width, so trailing blanks go before comparing; an all-blank row
// becomes the empty string.
std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// The digits that open the text are not read as an argument. It has 27 characters, so variable E
// ends at 14 + 27 = 41, the column behind the last one.
TEST(TextCommand, TextBeginsAfterTheSecondComma) {
  TestRuntime t;
  t.Run("NA0,14,10 STUDIES WRITTEN IN ASCii");
  EXPECT_EQ(Trimmed(t.Row(0)), std::string(14, ' ') + "10 STUDIES WRITTEN IN ASCii");
  EXPECT_EQ(t.Attr(0, 14), 0x17);
  EXPECT_EQ(t.rt.var('D'), 0);
  EXPECT_EQ(t.rt.var('E'), 14 + 27);
}

TEST(TextCommand, EmptyRowIsTheNextRowAndPlusZeroTheSameColumn) {
  TestRuntime t;
  t.Run("NA5,12,first");
  t.Run("NA,+0,second");
  EXPECT_EQ(t.Row(6).substr(12, 6), "second");
  EXPECT_EQ(t.rt.var('B'), 6);
}

// Centring gives (80 - 10) / 2 = 35. The writer stores that in variable C, which is why +0 in the
// next command finds 35 and not the centring value FFh.
TEST(TextCommand, ARowAndOneCommaCentresTheTextOnThatRow) {
  TestRuntime t;
  t.Run("NA5,abcdefghij");
  EXPECT_EQ(t.Row(5).substr(35, 10), "abcdefghij");
  EXPECT_EQ(t.rt.var('C'), 35);
  t.Run("NA,+0,next");  // the column actually used carries on
  EXPECT_EQ(t.Row(6).substr(35, 4), "next");
}

// Row 2 advances to 3, and (80 - 5) / 2 rounds down to column 37.
TEST(TextCommand, TextRightAfterTheSubLetterIsCentredOnTheNextRow) {
  TestRuntime t;
  t.rt.var('B') = 2;
  t.Run("NAhello");
  EXPECT_EQ(t.Row(3).substr(37, 5), "hello");
}

TEST(TextCommand, LeadingSpacesAndQuotesOfTheText) {
  TestRuntime t;
  t.Run("NA1,0,  x");
  EXPECT_EQ(t.Row(1).substr(0, 3), "  x");
  t.Run("NA2,0,\"a,b\" ∙/c/~");
  EXPECT_EQ(Trimmed(t.Row(2)), "a,b C%");
}

// Spaces click too: 3 + 1 + 5 + 1 + 4 = 14.
TEST(TextCommand, TypedTextClicksOncePerCharacter) {
  TestRuntime t;
  const uint64_t clicks = t.machine->speaker_clicks();
  t.Run("NB1,15,Use ARROW keys");
  EXPECT_EQ(t.Row(1).substr(15, 14), "Use ARROW keys");
  EXPECT_EQ(t.machine->speaker_clicks() - clicks, 14u);
}

// The digits only pick attributes: '1' takes variable I, '2' variable J, and the space leaves its
// cell alone.
TEST(TextCommand, ColourCodesRecolourWhatIsThere) {
  TestRuntime t;
  t.rt.var('J') = 0x40;
  t.Run("NA0,0,abc");
  t.Run("NC0,0,1 2");
  EXPECT_EQ(Trimmed(t.Row(0)), "abc");
  EXPECT_EQ(t.Attr(0, 0), 0x17);
  EXPECT_EQ(t.Attr(0, 2), 0x40);
}

// Banner codes are translated in TextMode 0 only, and 'Z' makes the mode nonzero.
TEST(TextCommand, AnyOtherSubLetterDrawsPlainAndNeverTranslatesBannerCodes) {
  TestRuntime t;
  t.rt.shadow_flag = 1;
  t.Run("NZ0,0,α■");
  EXPECT_EQ(t.Char(0, 0), 0xE0);
  EXPECT_EQ(t.Char(0, 1), 0xFE);
  EXPECT_EQ(t.machine->speaker_clicks(), 0u);
}

// The command returns before it reads a position, so variables B and C must survive.
TEST(TextCommand, WithoutASubLetterDoesNothing) {
  TestRuntime t;
  t.rt.var('B') = 4;
  t.rt.var('C') = 7;
  const std::string before = t.Row(5);
  t.Run("N");
  EXPECT_EQ(t.Row(5), before);
  EXPECT_EQ(t.rt.var('B'), 4);
  EXPECT_EQ(t.rt.var('C'), 7);
}

// Variable E counts the 80 cells drawn, not the 240 characters given.
TEST(TextCommand, ALongLineIsCutAtTheScreenEdge) {
  TestRuntime t;
  t.Run("NA24,0," + std::string(240, 'w'));
  EXPECT_EQ(t.Row(24), std::string(80, 'w'));
  EXPECT_EQ(t.rt.var('E'), 80);
}

TEST(TextCommand, RunsFromAScriptThroughTheCopyExpander) {
  TestRuntime t(testing::InstallBasicModules, "=A14,1\nNA3,2,50% off\nNA,+0,~ sign\nQUIT\n");
  EXPECT_EQ(t.RunScript(), 0);
  EXPECT_EQ(t.Row(3).substr(2, 7), "50% off");
  EXPECT_EQ(t.Row(4).substr(2, 6), "% sign");
  EXPECT_EQ(t.Attr(3, 2), 0x1E);
}

}  // namespace
}  // namespace rt
