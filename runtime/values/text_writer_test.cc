// WriteText: placement in the window, cutting and centring, and each way of drawing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/cp437.h"
#include "runtime/core/core.h"
#include "runtime/testing/test_runtime.h"
#include "runtime/values/text.h"

namespace rt {
namespace {

using testing::Cp437;
using testing::TestRuntime;

// The `mono` bit is all that differs from the default machine; with it the text page lies at
// pc::kMonoTextSegment, the segment TranslateBannerCode tests for.
pc::MachineConfig Mono() {
  pc::MachineConfig config;
  config.mono = true;
  return config;
}

// The fixture calls WriteText through the installed service entry and judges it by the cells on
// screen and by variables C, D and E. gtest builds a new fixture for each TEST_F, so a test can
// change merge_lines, text_mode or the window without putting them back. The banner tests leave
// text_mode alone and need it to be 0.
class WriteTextTest : public ::testing::Test {
 protected:
  // The default argument lets TEST_F build the fixture without arguments, while a derived fixture
  // can still pass its own machine.
  explicit WriteTextTest(pc::MachineConfig config = {})
      : t(testing::InstallBasicModules, "QUIT\n", std::move(config)) {
    // 1Eh and 40h differ from each other and from the 07h of untouched cells, so an attribute read
    // back tells which variable, if either, coloured the cell.
    t.rt.var('I') = 0x1E;
    t.rt.var('J') = 0x40;
  }

  // Draws `utf8` at window row `row`, column `column` (FFh centres).
  void Write(std::string_view utf8, uint8_t row, uint8_t column) {
    // The bytes go into a member because text_source is only a view of them; they have to live
    // until the writer has returned.
    text = Cp437(utf8);
    t.rt.text_source = {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    t.rt.draw_row = row;
    // C has to be set before every call: centring replaces FFh with the column used.
    t.rt.var('C') = column;
    t.rt.services.text_writer(t.rt);
  }
  void Window(uint8_t left, uint8_t top, uint8_t width, uint8_t height) {
    t.rt.window_left = left;
    t.rt.window_top = top;
    t.rt.window_width = width;
    t.rt.window_height = height;
    // Derived from `top` and `left`, so it has to be set again whenever they change.
    t.rt.window_origin = static_cast<uint16_t>(pc::CellOffset(top, left));
  }
  // Puts characters straight on the screen, in `attribute`.
  void Put(int row, int column, std::string_view utf8, uint8_t attribute = 0x07) {
    const std::string bytes = Cp437(utf8);
    auto page = Screen(t.rt);
    for (size_t i = 0; i < bytes.size(); ++i) {
      // A cell is two bytes, character then attribute, hence the step of 2. Nothing is cut at the
      // row's end, so the caller keeps the string short enough.
      const size_t cell = pc::CellOffset(row, column) + 2 * i;
      page[cell] = static_cast<uint8_t>(bytes[i]);
      page[cell + 1] = attribute;
    }
  }
  // `count` cells of a screen row from `column`, as UTF-8.
  std::string Cells(int row, int column, int count) const {
    std::string out;
    for (int c = column; c < column + count; ++c) {
      pc::AppendUtf8(out, pc::kCp437ToUnicode[t.Char(row, c)]);
    }
    return out;
  }
  // Draws every half-cell case's code in a row of its own, TextMode 0.
  void DrawHalfCells();

  TestRuntime t;
  std::string text;
};

TEST_F(WriteTextTest, CentresInTheWindowAndKeepsTheColumnUsed) {
  // (80 - 10) / 2 gives column 35, and E is the column behind the text, 35 + 10 = 45.
  Write("0123456789", 3, 0xFF);
  EXPECT_EQ(t.rt.var('C'), 35);
  EXPECT_EQ(t.rt.var('D'), 3);
  EXPECT_EQ(t.rt.var('E'), 45);
  EXPECT_EQ(Cells(3, 34, 12), " 0123456789 ");
  EXPECT_EQ(t.Attr(3, 35), 0x1E);
  EXPECT_EQ(t.Attr(3, 34), 0x07);
}

TEST_F(WriteTextTest, DrawsRelativeToTheWindowAndCutsAtItsRightEdge) {
  Window(10, 5, 20, 5);
  // PlaceColumn limits the length to the width before it subtracts, so 30 characters in 20 columns
  // give (20 - 20) / 2 = 0, not a negative offset.
  Write(std::string(30, 'x'), 1, 0xFF);  // longer than the window: column 0, cut
  EXPECT_EQ(t.rt.var('C'), 0);
  EXPECT_EQ(t.rt.var('E'), 20);
  // Window row 1 is screen row 5 + 1 = 6. The slice starts one cell left of the window and ends
  // one cell right of it, so a spill on either side would show.
  EXPECT_EQ(Cells(6, 9, 22), " " + std::string(20, 'x') + " ");
  // Column 17 of 20 leaves room for three characters, at screen columns 27 to 29.
  Write("abcdef", 2, 17);
  EXPECT_EQ(Cells(7, 27, 4), "abc ");
  EXPECT_EQ(t.rt.var('E'), 20);
}

TEST_F(WriteTextTest, ColumnAtOrPastTheWidthDrawsNothing) {
  Write("abcdefgh", 0, 75);
  EXPECT_EQ(Cells(0, 75, 5), "abcde");
  EXPECT_EQ(t.rt.var('E'), 80);
  // 255 is left out because FFh means centring. For these columns the room is 0, yet D is still
  // set and E becomes the column itself.
  for (int column : {80, 81, 200, 254}) {
    const std::string before = t.Row(1);
    Write("abcdefgh", 1, static_cast<uint8_t>(column));
    EXPECT_EQ(t.Row(1), before);
    EXPECT_EQ(t.rt.var('D'), 1);
    EXPECT_EQ(t.rt.var('E'), column);
  }
  EXPECT_EQ(text, "abcdefgh");  // the text itself is never cut
}

TEST_F(WriteTextTest, RowAtOrBelowTheWindowDrawsNothingAndKeepsCDE) {
  Window(0, 0, 80, 10);
  t.rt.var('D') = 4;
  t.rt.var('E') = 6;
  for (int row : {10, 11, 255}) {
    // The row is checked before the column is placed, so even a request to centre leaves C at FFh.
    Write("text", static_cast<uint8_t>(row), 0xFF);
    EXPECT_EQ(t.rt.var('C'), 0xFF);
    EXPECT_EQ(t.rt.var('D'), 4);
    EXPECT_EQ(t.rt.var('E'), 6);
  }
  EXPECT_EQ(t.Row(10), std::string(80, ' '));
}

TEST_F(WriteTextTest, AnOddWindowNeverReachesOutsideTheScreen) {
  // The window claims 80 columns from column 70, so the room counted from its width is 80 while
  // the screen has only 10 cells left; CellsAt makes the final cut.
  Window(70, 24, 80, 25);  // inconsistent on purpose: reaches past both edges
  Write(std::string(40, 'y'), 0, 0);
  EXPECT_EQ(Cells(24, 70, 10), std::string(10, 'y'));
  // Row 3 passes the check against the window height of 25, but 24 + 3 lies below the screen.
  Write(std::string(40, 'z'), 3, 0);  // screen row 27: nothing
  EXPECT_EQ(Cells(24, 70, 10), std::string(10, 'y'));
}

TEST_F(WriteTextTest, TildeShowsAsPercentAndTheTextEndsAtItsNul) {
  // The explicit length of 14 carries the NUL and the tail into the string; a plain literal would
  // end at the NUL and leave nothing to test.
  Write(std::string("50~ off\0hidden", 14), 0, 0);
  EXPECT_EQ(Cells(0, 0, 10), "50% off   ");
  EXPECT_EQ(t.rt.var('E'), 7);
}

TEST_F(WriteTextTest, ColourCodesSetAttributesOnly) {
  Put(0, 0, "abcd");
  t.rt.text_mode = 'C';
  // Characters other than '1' and '2' change nothing but still use up a cell, so E ends at 4.
  Write("1 2x", 0, 0);
  EXPECT_EQ(Cells(0, 0, 4), "abcd");
  EXPECT_EQ(t.Attr(0, 0), 0x1E);
  EXPECT_EQ(t.Attr(0, 1), 0x07);
  EXPECT_EQ(t.Attr(0, 2), 0x40);
  EXPECT_EQ(t.Attr(0, 3), 0x07);
  EXPECT_EQ(t.rt.var('E'), 4);
}

TEST_F(WriteTextTest, TypedModeClicksAndWaitsOneTickPerCharacter) {
  t.rt.text_mode = 'B';
  const uint64_t clicks = t.machine->speaker_clicks();
  const uint32_t ticks = t.machine->TickCount();
  Write("abc", 0, 0);
  EXPECT_EQ(Cells(0, 0, 3), "abc");
  EXPECT_EQ(t.machine->speaker_clicks() - clicks, 3u);
  // Each character waits until the tick count's low byte changes, so three characters need at
  // least three ticks; the upper limit allows one more.
  EXPECT_GE(t.machine->TickCount() - ticks, 3u);
  EXPECT_LE(t.machine->TickCount() - ticks, 4u);
}

struct MergeCase {
  const char* drawn;
  const char* existing;
  const char* result;
};

TEST(MergeLineCharacter, JoinsLinesByTheirArms) {
  // For example, ┌ is 06h and ─ is 0Ah; their OR, 0Eh, is the code of ┬. ─ over ╔ gives 0Ah | 66h
  // = 6Eh, which no entry holds, so ╔ stays because 66h is the larger code.
  const MergeCase cases[] = {
      {"┌", "─", "┬"},
      {"═", "─", "═"},
      {"─", "│", "┼"},
      {"─", "═", "═"},
      {"│", "║", "║"},
      {"═", "║", "╬"},
      {"─", "║", "╫"},
      {"│", "═", "╪"},
      {"┐", "┌", "┬"},
      {"└", "┘", "┴"},
      {"─", "╔", "╔"},  // no character has the joined code: the
                        // larger code stays
      {"─", "a", "─"},
      {"a", "─", "─"},
      {" ", "║", "║"},
      {"█", "x", "x"},
  };
  for (const MergeCase& c : cases) {
    const uint8_t drawn = static_cast<uint8_t>(Cp437(c.drawn)[0]);
    const uint8_t existing = static_cast<uint8_t>(Cp437(c.existing)[0]);
    EXPECT_EQ(MergeLineCharacter(kLineCodeTable, drawn, existing),
              static_cast<uint8_t>(Cp437(c.result)[0]))
        << c.drawn << " over " << c.existing;
  }
}

TEST_F(WriteTextTest, MergeModeWritesLineCharactersOnlyAndKeepsAttributes) {
  Put(2, 0, "─│═ab", 0x31);
  t.rt.merge_lines = kMergeLinesBit;
  // The space and the 'x' leave ═ and 'b' alone, and ─ replaces the 'a'. E still counts all five
  // characters.
  Write("┌─ ─x", 2, 0);
  EXPECT_EQ(Cells(2, 0, 5), "┬┼═─b");
  for (int column = 0; column < 5; ++column) EXPECT_EQ(t.Attr(2, column), 0x31);
  EXPECT_EQ(t.rt.var('E'), 5);
}

TEST(LineCodeTable, StoredValuesAllDifferAndAreInstalled) {
  EXPECT_EQ(kLineCodeTable[0xD5 - kFirstLineCharacter], 0x25);
  EXPECT_EQ(kLineCodeTable[0xD6 - kFirstLineCharacter], 0x44);
  EXPECT_EQ(kLineCodeTable[0xCE - kFirstLineCharacter], 0xFF);
  // MergeLineCharacter takes the first entry that equals the joined code, so a duplicate would
  // hide the later character.
  EXPECT_EQ(std::set<uint8_t>(kLineCodeTable.begin(), kLineCodeTable.end()).size(), 40u);
  TestRuntime t;
  EXPECT_EQ(t.rt.services.line_code_table, kLineCodeTable.data());
}

// `row` is what the screen holds beforehand, `recoloured` the columns that should take variable I,
// and `e` the value expected in variable E.
struct RecolourCase {
  uint8_t selector;
  const char* row;
  std::set<int> recoloured;
  int e;
};

TEST_F(WriteTextTest, RecolourSelectorsChooseTheCells) {
  // In "  a bc Z9!" the first-cell selector stops at the 'a' it recolours, so E is 2; the word
  // selector stops at the space behind it, so E is 3. Selectors that never stop leave E at 10.
  const RecolourCase cases[] = {
      {kRecolourEvery, "  a bc Z9!", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10},
      {kRecolourFirst, "  a bc Z9!", {2}, 2},
      {kRecolourFirst, "          ", {}, 10},
      {kRecolourWord, "  a bc Z9!", {2}, 3},
      {kRecolourWord, "  ab cd   ", {2, 3}, 4},
      {kRecolourWord, "    abcdef", {4, 5, 6, 7, 8, 9}, 10},
      {kRecolourUpper, "  a bc Z9!", {7}, 10},
      {kRecolourLower, "  a bc Z9!", {2, 4, 5}, 10},
      {kRecolourDigits, "  a bc Z9!", {8}, 10},
      {kRecolourPrintable, "  a bc Z9!", {2, 4, 5, 7, 8, 9}, 10},
      {7, "  a bc Z9!", {}, 10},  // selectors above 6 recolour nothing
      {255, "  a bc Z9!", {}, 10},
  };
  for (const RecolourCase& c : cases) {
    // The cases share one screen row, so the attributes of the case before must be reset.
    Put(4, 0, c.row, 0x07);
    t.rt.recolour_mode = kRecolourOn;
    t.rt.recolour_selector = c.selector;
    // While recolouring, the text supplies only the number of cells; the selector looks at the
    // characters on screen. Had the spaces been drawn, the row would be blank.
    Write(std::string(10, ' '), 4, 0);
    EXPECT_EQ(Cells(4, 0, 10), c.row) << int{c.selector};
    for (int column = 0; column < 10; ++column) {
      EXPECT_EQ(t.Attr(4, column), c.recoloured.count(column) ? 0x1E : 0x07)
          << int{c.selector} << " " << c.row << " column " << column;
    }
    EXPECT_EQ(t.rt.var('E'), c.e) << int{c.selector} << " " << c.row;
  }
}

struct HalfCellCase {
  uint8_t code;
  uint8_t plain;      // with variable I
  uint8_t shadowed;   // in two colours
  // A letter naming the source of the attribute, not an attribute value.
  uint8_t attribute;  // in two colours: 'A', 'B' or 'I'
};

// DFh and FFh lie just outside the translated range. F0h gives index 16, which is limited to 4,
// the last entry of kHalfCells.
constexpr HalfCellCase kHalfCellCases[] = {
    {0xE0, 0x20, 0xDF, 'B'}, {0xE1, 0xDC, 0xDC, 'A'}, {0xE2, 0x20, 0xDC, 'B'},
    {0xE3, 0xDF, 0xDF, 'A'}, {0xE4, 0x20, 0xFF, 'A'}, {0xF0, 0x20, 0xFF, 'A'},
    {0xFE, 0x20, 0xFF, 'A'}, {0xDF, 0xDF, 0xDF, 'I'}, {0xFF, 0xFF, 0xFF, 'I'},
    {0x41, 0x41, 0x41, 'I'}, {0xDB, 0xDB, 0xDB, 'I'},
};

void WriteTextTest::DrawHalfCells() {
  for (size_t i = 0; i < std::size(kHalfCellCases); ++i) {
    // The code is stored as a raw byte, without the conversion from UTF-8 that Write makes.
    text.assign(1, static_cast<char>(kHalfCellCases[i].code));
    t.rt.text_source = {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    t.rt.draw_row = static_cast<uint8_t>(i);
    t.rt.var('C') = 0;
    t.rt.services.text_writer(t.rt);
  }
}

TEST_F(WriteTextTest, BannerCodesInTwoColoursOnAColourScreenWithShadowFlag) {
  t.rt.shadow_flag = 1;
  // WriteText only reads the two shadow attributes, so the test sets them itself, each different
  // from variable I's 1Eh.
  t.rt.shadow_attr_a = 0x4E;
  t.rt.shadow_attr_b = 0x14;
  DrawHalfCells();
  for (size_t i = 0; i < std::size(kHalfCellCases); ++i) {
    const HalfCellCase& c = kHalfCellCases[i];
    const int row = static_cast<int>(i);
    EXPECT_EQ(t.Char(row, 0), c.shadowed) << std::hex << int{c.code};
    EXPECT_EQ(t.Attr(row, 0), c.attribute == 'A'   ? 0x4E
                              : c.attribute == 'B' ? 0x14
                                                   : 0x1E)
        << std::hex << int{c.code};
  }
}

TEST_F(WriteTextTest, BannerCodesPlainWithoutShadowFlag) {
  t.rt.shadow_flag = 0;
  DrawHalfCells();
  for (size_t i = 0; i < std::size(kHalfCellCases); ++i) {
    EXPECT_EQ(t.Char(static_cast<int>(i), 0), kHalfCellCases[i].plain);
    EXPECT_EQ(t.Attr(static_cast<int>(i), 0), 0x1E);
  }
}

class MonoWriteTextTest : public WriteTextTest {
 protected:
  MonoWriteTextTest() : WriteTextTest(Mono()) {}
};

TEST_F(MonoWriteTextTest, BannerCodesPlainOnAMonochromeScreenEvenWithShadowFlag) {
  // Without this check, a failure to start in monochrome would show up only as wrong glyphs
  // further down.
  ASSERT_EQ(t.rt.screen_segment, pc::kMonoTextSegment);
  t.rt.shadow_flag = 1;
  t.rt.shadow_attr_a = 0x70;
  DrawHalfCells();
  for (size_t i = 0; i < std::size(kHalfCellCases); ++i) {
    EXPECT_EQ(t.Char(static_cast<int>(i), 0), kHalfCellCases[i].plain);
    EXPECT_EQ(t.Attr(static_cast<int>(i), 0), 0x1E);
  }
  EXPECT_EQ(t.Char(3, 0), 0xDF);  // E3h: ▀
  EXPECT_EQ(t.Char(0, 0), 0x20);  // E0h: a space
}

TEST_F(WriteTextTest, OtherTextModesDrawTheCodesAsTheyAre) {
  t.rt.shadow_flag = 1;
  // Translation depends on text_mode being 0, so mode 'A' keeps the codes even with the shadow
  // flag set.
  t.rt.text_mode = 'A';
  Write("απ■", 0, 0);
  EXPECT_EQ(t.Char(0, 0), 0xE0);
  EXPECT_EQ(t.Char(0, 1), 0xE3);
  EXPECT_EQ(t.Char(0, 2), 0xFE);
  EXPECT_EQ(t.Attr(0, 1), 0x1E);
}

TEST(ShadowAttributes, ComeFromTheTwoAttributes) {
  // 1Eh gives the foreground 0Eh and 40h the background 40h, together 4Eh. For B, the background
  // 10h is joined with 40h >> 4 = 04h, giving 14h.
  EXPECT_EQ(ShadowAttrAFor(0x1E, 0x40), 0x4E);
  EXPECT_EQ(ShadowAttrBFor(0x1E, 0x40), 0x14);
}

}  // namespace
}  // namespace rt
