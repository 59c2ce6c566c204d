/*
 * Runs frame and window command lines through a TestRuntime and checks the character and colour
 * bytes they leave on the emulated 80 by 25 text screen. Tests about untouched cells paint the
 * screen first and keep a copy, so that a stray write shows even where it would only put a blank.
 * Lines run in one runtime share its state: a window opened by the first line places and clips the
 * frame of the next. Exploding frames are compared with a plain frame drawn in a second runtime,
 * while a retrace counter captures the steps in between.
 */
#include "runtime/drawing/frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/testing/drawing_test_support.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::Cp437;
using testing::TestRuntime;

// `n` characters of screen row `row` from column `column`, as code page 437 bytes.
std::string Chars(const TestRuntime& t, int row, int column, int n) {
  std::string out;
  for (int c = column; c < column + n; ++c) out.push_back(static_cast<char>(t.Char(row, c)));
  return out;
}

// Cells that differ between two screens, as screen cell numbers.
std::vector<int> ChangedCells(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<int> changed;
  // A cell is two bytes, character then colour, so i / 2 is the cell number and a change of colour
  // alone counts too. Both copies must have the same length, because only the first one bounds the
  // loop.
  for (size_t i = 0; i < a.size(); i += 2) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1]) changed.push_back(static_cast<int>(i / 2));
  }
  return changed;
}

TEST(Frame, TitleWindowFillCoversExactlyTheWindow) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  // Opens a window at row 16, column 18, 41 wide and 5 high. OpenWindow also makes this the
  // current frame size, which is why the fill below can leave its size fields empty.
  t.Run("`116,18,41,5");
  t.Run("5F,,,,WELCOME");
  const std::string word = "WELCOME";
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const size_t at = pc::CellOffset(row, column);
      if (row >= 16 && row <= 20 && column >= 18 && column <= 58) {
        // The text runs on over the row ends: the first cell of row 17 has i = 41, and 41 % 7 = 6
        // gives the final E of WELCOME, not a new W.
        const size_t i = static_cast<size_t>((row - 16) * 41 + column - 18);
        ASSERT_EQ(t.Char(row, column), word[i % word.size()]) << row << "," << column;
        ASSERT_EQ(t.Attr(row, column), 0x17) << row << "," << column;
      } else {
        ASSERT_EQ(t.Char(row, column), before[at]) << row << "," << column;
        ASSERT_EQ(t.Attr(row, column), before[at + 1]) << row << "," << column;
      }
    }
  }
}

TEST(Frame, MenuWindowBoxLiesOnTheWindowsEdgeCells) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  t.Run("`114,2,72,10");
  t.Run("5A,,,,2");
  EXPECT_EQ(Chars(t, 14, 2, 72), "\xC9" + std::string(70, '\xCD') + "\xBB");
  for (int row = 15; row <= 22; ++row) {
    EXPECT_EQ(Chars(t, row, 2, 72), "\xBA" + std::string(70, ' ') + "\xBA") << row;
  }
  EXPECT_EQ(Chars(t, 23, 2, 72), "\xC8" + std::string(70, '\xCD') + "\xBC");
  const auto changed = ChangedCells(before, ScreenBytes(t));
  // 72 x 10 = 720. Together with the bounds check below, this shows that every cell of the window
  // was written, blanks inside the box included, and none outside it.
  EXPECT_EQ(changed.size(), 720u);
  for (int cell : changed) {
    EXPECT_TRUE(cell / 80 >= 14 && cell / 80 <= 23 && cell % 80 >= 2 && cell % 80 <= 73) << cell;
  }
}

// Height 1 draws the top row alone, because DrawRows returns before the bottom one. Width 1 takes
// the right-hand character of each row, since RowString puts only that one in its buffer.
TEST(Frame, ShapesOfSmallFrames) {
  const struct {
    const char* line;
    std::vector<const char*> rows;
  } cases[] = {
      {"5A0,0,4,1,1", {"┌──┐"}},
      {"5A0,0,4,2,1", {"┌──┐", "└──┘"}},
      {"5A0,0,1,3,1", {"┐", "│", "┘"}},
      {"5A0,0,2,3,1", {"┌┐", "││", "└┘"}},
      {"5A0,0,3,3,3", {"░░░", "░░░", "░░░"}},
      {"5A0,0,5,3,2", {"╔═══╗", "║   ║", "╚═══╝"}},
      {"5A0,0,3,2,0", {"   ", "   "}},
      {"5B0,0,2,1,1", {"┌──┐", "│  │", "└──┘"}},  // two wider, two taller
      {"5Z0,0,3,2,1", {"┌─┐", "└─┘"}},            // any other sub-letter: plain
  };
  for (const auto& c : cases) {
    TestRuntime t(InstallDrawingModules);
    PaintScreen(t);
    const auto before = ScreenBytes(t);
    t.Run(c.line);
    for (size_t row = 0; row < c.rows.size(); ++row) {
      // The expected rows are converted to one byte per character, so size() below is the width in
      // columns.
      const std::string expected = Cp437(c.rows[row]);
      const int r = static_cast<int>(row);
      EXPECT_EQ(Chars(t, r, 0, static_cast<int>(expected.size())), expected) << c.line;
      EXPECT_EQ(t.Attr(r, 0), 0x17) << c.line;
      // The first cell to the right of the frame must still hold its painted character; the check
      // after the loop does the same for the row underneath.
      const size_t behind = pc::CellOffset(r, static_cast<int>(expected.size()));
      EXPECT_EQ(t.Char(r, static_cast<int>(expected.size())), before[behind]) << c.line;
    }
    EXPECT_EQ(t.Char(static_cast<int>(c.rows.size()), 0),
              before[pc::CellOffset(static_cast<int>(c.rows.size()), 0)])
        << c.line;
    // The height is recorded after the enlargement of sub-letter B: its case asks for 1 row and
    // leaves 3.
    EXPECT_EQ(t.rt.current_height, c.rows.size()) << c.line;
  }
}

TEST(Frame, EnlargedFrameWidthBecomesTheCurrentWidth) {
  TestRuntime t(InstallDrawingModules);
  t.Run("5B0,0,10,3,1");
  EXPECT_EQ(Chars(t, 0, 0, 12), Cp437("┌──────────┐"));
  EXPECT_EQ(Chars(t, 4, 0, 12), Cp437("└──────────┘"));
  EXPECT_EQ(t.rt.current_width, 12);
  EXPECT_EQ(t.rt.current_height, 5);
  // The empty width field falls back to the 12 left by the enlarged frame, not to the 10 that was
  // typed.
  t.Run("5A6,0,,3,1");
  EXPECT_EQ(Chars(t, 6, 0, 12), Cp437("┌──────────┐"));
}

TEST(Frame, EmptyColumnCentresTheFrame) {
  TestRuntime t(InstallDrawingModules);
  t.Run("5A0,,10,3,1");
  // (80 - 10) / 2 = 35. Variable C holds the resolved column once the frame is drawn.
  EXPECT_EQ(t.rt.var('C'), 35);
  EXPECT_EQ(Chars(t, 0, 35, 10), Cp437("┌────────┐"));
  EXPECT_EQ(Chars(t, 2, 35, 10), Cp437("└────────┘"));
}

TEST(Frame, ShadowTakesTheBackgroundOfTheSecondColour) {
  TestRuntime t(InstallDrawingModules);
  const auto screen = Screen(t.rt);
  // Colour bytes sit at the odd offsets. Background 6 differs from the shadow colour, so a kept
  // background can be told from a replaced one.
  for (size_t i = 1; i < screen.size(); i += 2) screen[i] = 0x6E;
  t.rt.var('J') = 0x30;
  // Style 6 is character set 2 plus the shadow bit 4. The frame covers rows 2 to 5 and columns 2
  // to 11, which puts the shadow on row 6 and column 12, each shifted by one cell.
  t.Run("5A2,2,10,4,6");
  EXPECT_EQ(t.rt.shadow_flag, 4);
  for (int column = 3; column <= 12; ++column) {
    EXPECT_EQ(t.Char(6, column), 0xDF) << column;
    EXPECT_EQ(t.Attr(6, column), 0x63) << column;  // old background 6, shadow colour 3
  }
  for (int row = 3; row <= 5; ++row) {
    EXPECT_EQ(t.Char(row, 12), 0xDB) << row;
    // A full block hides its background, so the whole colour byte is replaced by 03h; the half
    // blocks keep the old background in the high four bits.
    EXPECT_EQ(t.Attr(row, 12), 0x03) << row;
  }
  EXPECT_EQ(t.Char(2, 12), 0xDC);
  EXPECT_EQ(t.Attr(2, 12), 0x63);
  // The four cells just beyond the ends of the shadow keep their colour: left of its row, right of
  // its corner, above its top and right of its column.
  EXPECT_EQ(t.Attr(6, 2), 0x6E);
  EXPECT_EQ(t.Attr(6, 13), 0x6E);
  EXPECT_EQ(t.Attr(1, 12), 0x6E);
  EXPECT_EQ(t.Attr(2, 13), 0x6E);
}

// DrawShadow leaves out the whole shadow, not just the clipped part, in both cases. Five rows in a
// window of five give bottom + 1 = 5, which is not below the height; a frame 20 wide fills a
// window 20 wide.
TEST(Frame, NoShadowOnTheWindowsLastRowOrAtItsFullWidth) {
  const struct {
    const char* frame;
    int row, column;  // a cell inside the window that the shadow would take
  } cases[] = {
      {"5A0,0,10,5,6", 10, 10},  // bottom row on the window's last row
      {"5A0,0,20,3,6", 13, 1},   // as wide as the window
  };
  for (const auto& c : cases) {
    TestRuntime t(InstallDrawingModules);
    PaintScreen(t);
    t.Run("`110,0,20,5");
    const auto before = ScreenBytes(t);
    t.Run(c.frame);
    for (int cell : ChangedCells(before, ScreenBytes(t))) {
      EXPECT_TRUE(cell / 80 >= 10 && cell / 80 < 15 && cell % 80 < 20) << c.frame << " " << cell;
    }
    const size_t at = pc::CellOffset(c.row, c.column);
    EXPECT_EQ(t.Char(c.row, c.column), before[at]) << c.frame;
    EXPECT_EQ(t.Attr(c.row, c.column), before[at + 1]) << c.frame;
  }
}

TEST(Frame, ShadowIsClippedToTheWindow) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  t.rt.var('J') = 0x30;
  t.Run("`15,5,20,10");
  const auto before = ScreenBytes(t);
  // Here the frame is narrower than the window, so the shadow is drawn and clipped cell by cell.
  // The frame takes window columns 12 to 19; the row under it keeps its shadow in columns 13 to 19
  // and loses column 20.
  t.Run("5A0,12,8,3,6");  // its shadow column would be window column 20
  for (int cell : ChangedCells(before, ScreenBytes(t))) {
    EXPECT_TRUE(cell / 80 >= 5 && cell / 80 < 15 && cell % 80 >= 5 && cell % 80 < 25) << cell;
  }
  EXPECT_EQ(t.Char(8, 24), 0xDF);  // the shadow row up to the window's edge
}

TEST(Frame, ShadowAtTheScreenEdgeNeverWrapsIntoTheNextRow) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  t.Run("5A0,70,10,3,6");
  // Column 80 of a row would be the same memory as column 0 of the next. The shadow cells of rows
  // 0 to 3 would therefore land in rows 1 to 4, which are the rows checked.
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(t.Char(row, 0), before[pc::CellOffset(row, 0)]) << row;
  }
  EXPECT_EQ(t.Char(3, 79), 0xDF);
}

TEST(Frame, MergedSingleFrameJoinsADoubleOne) {
  TestRuntime t(InstallDrawingModules);
  t.Run("5A2,10,20,8,2");  // rows 2 to 9, columns 10 to 29
  t.Run("NA6,12,HELLO");
  // A new colour before the merge makes the colour checks below meaningful: 4Fh would appear
  // wherever merging wrote a colour.
  t.rt.var('I') = 0x4F;
  // Style 1 has no merge bit: sub-letter D merges all the same.
  t.Run("5D4,5,16,9,1");           // rows 4 to 12, columns 5 to 20
  EXPECT_EQ(t.Char(4, 10), 0xD7);  // ─ across ║: ╫
  EXPECT_EQ(t.Char(9, 20), 0xD8);  // │ across ═: ╪
  EXPECT_EQ(t.Char(4, 5), 0xDA);
  EXPECT_EQ(t.Char(4, 20), 0xBF);
  // The text lies inside the new frame too, so the blanks of that frame must not wipe it out while
  // merging.
  EXPECT_EQ(Chars(t, 6, 12, 5), "HELLO");
  EXPECT_EQ(t.Attr(4, 10), 0x17);  // characters only: the colours stay
  EXPECT_EQ(t.Attr(4, 5), 0x07);
  EXPECT_EQ(t.Attr(6, 12), 0x17);
  EXPECT_EQ(t.rt.merge_lines & 0x08, 0);
  t.Run("5A4,5,16,3,1");  // merge mode ended with the command
  EXPECT_EQ(t.Char(4, 10), 0xC4);
  EXPECT_EQ(t.Attr(4, 10), 0x4F);
}

TEST(Frame, MergeBitOfTheStyleMergesWithAnySubLetter) {
  TestRuntime t(InstallDrawingModules);
  t.Run("5A2,10,20,8,2");
  // Style 9 is character set 1 plus the merge bit 8. Only the two low bits are kept as the frame
  // style, hence the 1 expected below.
  t.Run("5A4,5,16,3,9");
  EXPECT_EQ(t.Char(4, 10), 0xD7);
  EXPECT_EQ(t.rt.frame_style, 1);
}

TEST(Frame, RecolourByCapitalsAndByFirstNonBlank) {
  TestRuntime t(InstallDrawingModules);
  t.Run("NA0,0,Hello World");
  t.Run("NA1,0,  a b");
  t.Run("NA2,0,xyz");
  t.rt.var('I') = 0x4E;
  // The fifth field is a recolour selector here, not a style. With 3 only the capitals at columns
  // 0 and 6 change; the rest of the text keeps 17h and the cells after it 07h.
  t.Run("5C0,0,20,1,3");
  for (int column = 0; column < 20; ++column) {
    const bool capital = column == 0 || column == 6;
    EXPECT_EQ(t.Attr(0, column), capital ? 0x4E : (column < 11 ? 0x17 : 0x07)) << column;
  }
  EXPECT_EQ(Chars(t, 0, 0, 11), "Hello World");
  // Selector 1 takes the first non-blank cell of each row: column 2 in row 1, where the b at
  // column 4 stays as it was, and column 0 in row 2.
  t.Run("5C1,0,10,3,1");
  EXPECT_EQ(t.Attr(1, 2), 0x4E);
  EXPECT_EQ(t.Attr(1, 4), 0x17);
  EXPECT_EQ(t.Attr(2, 0), 0x4E);
  EXPECT_EQ(t.Attr(2, 1), 0x17);
  EXPECT_EQ(t.Attr(3, 0), 0x07);  // a blank row has no cell to recolour
  // Recolour resets style and shadow before it goes through DrawFrame, so no shadow is drawn and
  // neither setting carries over to later commands.
  EXPECT_EQ(t.rt.shadow_flag, 0);
  EXPECT_EQ(t.rt.frame_style, 0);
}

TEST(Frame, FillTextFlowsFromRowToRow) {
  const struct {
    const char* line;
    std::vector<const char*> rows;
  } cases[] = {
      {"5F0,0,5,2,AB", {"ABABA", "BABAB"}},
      {"5F0,0,3,2,''", {"   ", "   "}},
      {"5F0,0,3,1", {"   "}},
      {"5F0,0,4,1,'x y'z", {"x yx"}},
      {"5F0,0,4,1,\"ab", {"abab"}},  // a quote that never closes runs to the line's end
  };
  for (const auto& c : cases) {
    TestRuntime t(InstallDrawingModules);
    PaintScreen(t);
    // Values that a frame command would overwrite. The checks after the run show that a fill
    // leaves all three alone, as it returns before the style is read and never calls DrawFrame.
    t.rt.shadow_flag = 4;
    t.rt.frame_style = 3;
    t.rt.current_height = 9;
    t.Run(c.line);
    for (size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(Chars(t, static_cast<int>(row), 0, 5).substr(0, std::string(c.rows[row]).size()),
                c.rows[row])
          << c.line;
    }
    EXPECT_EQ(t.rt.shadow_flag, 4) << c.line;
    EXPECT_EQ(t.rt.frame_style, 3) << c.line;
    EXPECT_EQ(t.rt.current_height, 9) << c.line;
  }
}

TEST(Frame, ExplodingStepsOfA78By4Frame) {
  int steps = 0;
  for (int k = 2; k <= 78; k += 2, ++steps) {
    const ExplodingStep step = ExplodingStepAt(78, 4, k);
    EXPECT_EQ(step.width, k);
    // The height is 4 * k / 78 rounded down, but at least 2: k = 58 gives 232 / 78 = 2, k = 60
    // gives 240 / 78 = 3, and only k = 78 reaches 4.
    EXPECT_EQ(step.height, k <= 58 ? 2 : k <= 76 ? 3 : 4) << k;
    EXPECT_EQ(step.column_offset, (78 - k) / 2) << k;
    EXPECT_EQ(step.row_offset, (4 - step.height) / 2) << k;
  }
  EXPECT_EQ(steps, 39);
}

TEST(Frame, ExplodingFrameGrowsOneStepPerRetraceAndEndsAsAPlainOne) {
  TestRuntime plain(InstallDrawingModules);
  plain.Run("5A1,1,78,4,6");
  TestRuntime t(InstallDrawingModules);
  RetraceCounter retraces(t);
  t.Run("5E1,1,78,4,6");
  EXPECT_EQ(retraces.Count(), 39);
  // Equal screens mean that no smaller step left a trace. Each step is one column wider on both
  // sides and so covers the shadow column before it, and the full frame covers the earlier shadow
  // row.
  EXPECT_EQ(ScreenBytes(t), ScreenBytes(plain));
  EXPECT_EQ(t.rt.current_width, 78);
  EXPECT_EQ(t.rt.current_height, 4);
  // Each retrace shows one step: k wide, 2 rows high up to width 58, 3 rows from 60 to 76,
  // 4 rows at 78, centred on the frame's rows and columns.
  const auto screens = retraces.Screens();
  ASSERT_EQ(screens.size(), 39u);
  for (size_t i = 0; i < screens.size(); ++i) {
    const int k = 2 + 2 * static_cast<int>(i);
    const int height = k <= 58 ? 2 : k <= 76 ? 3 : 4;
    // The row offset is rounded down, so a step 3 rows high already starts on the frame's top row:
    // (4 - 3) / 2 = 0. Only steps 2 rows high start one row lower.
    const int top = 1 + (4 - height) / 2;
    const int left = 1 + (78 - k) / 2;
    const auto at = [](int row, int column) { return pc::CellOffset(row, column); };
    EXPECT_EQ(screens[i][at(top, left)], 0xC9) << "width " << k;
    EXPECT_EQ(screens[i][at(top + height - 1, left + k - 1)], 0xBC) << "width " << k;
    if (top > 1) {
      EXPECT_EQ(screens[i][at(top - 1, left)], ' ') << "width " << k;
    }
  }
  const auto& first = screens.front();
  // The first step is 2 x 2 cells, offset by (78 - 2) / 2 = 38 columns and 1 row from the corner
  // at row 1, column 1.
  EXPECT_EQ(first[pc::CellOffset(2, 39)], 0xC9);
  EXPECT_EQ(first[pc::CellOffset(3, 40)], 0xBC);
  EXPECT_EQ(first[pc::CellOffset(1, 39)], ' ');
}

TEST(Frame, ExplodingFrameOfOddWidthCentredInAWindow) {
  TestRuntime plain(InstallDrawingModules);
  plain.Run("`17,1,74,4");
  plain.Run("5A,,,,3");
  TestRuntime t(InstallDrawingModules);
  t.Run("`17,1,74,4");
  RetraceCounter retraces(t);
  t.Run("5E,,,,3");
  EXPECT_EQ(retraces.Count(), 37);  // 74 wide: steps 2, 4, ... 74
  EXPECT_EQ(ScreenBytes(t), ScreenBytes(plain));
  TestRuntime odd_plain(InstallDrawingModules);
  odd_plain.Run("5A0,,7,4,1");
  TestRuntime odd(InstallDrawingModules);
  RetraceCounter odd_retraces(odd);
  odd.Run("5E0,,7,4,1");
  EXPECT_EQ(odd_retraces.Count(), 3);  // 3, 5, 7
  EXPECT_EQ(ScreenBytes(odd), ScreenBytes(odd_plain));
  // (80 - 7) / 2 = 36 is the column of the full frame; the first step, 3 wide, is centred at 38.
  EXPECT_EQ(odd.rt.var('C'), 36);
}

TEST(Frame, ExplodingFrameThatCannotGrowIsDrawnOnce) {
  for (const char* shape : {"0,0,10,1,1", "0,0,1,3,1"}) {
    TestRuntime plain(InstallDrawingModules);
    plain.Run(std::string("5A") + shape);
    TestRuntime t(InstallDrawingModules);
    RetraceCounter retraces(t);
    t.Run(std::string("5E") + shape);
    EXPECT_EQ(ScreenBytes(t), ScreenBytes(plain)) << shape;
    // Explode hands such a shape straight to DrawFrame and returns before its loop, so it never
    // waits for a retrace.
    EXPECT_EQ(retraces.Count(), 0) << shape;
  }
}

TEST(Frame, ExplodingFrameDoesNotWaitOnAMonochromeScreen) {
  pc::MachineConfig config;
  config.mono = true;
  TestRuntime t(InstallDrawingModules, "QUIT\n", std::move(config));
  const int64_t start = t.host.now;
  t.Run("5E1,1,78,4,6");
  // The clock standing still shows that no step waited: the loop waits only when the screen
  // segment is that of a colour adapter or higher.
  EXPECT_EQ(t.host.now, start);
  EXPECT_EQ(t.Char(1, 1), 0xC9);
}

// The case 5B with width 254 belongs here because the enlarged width is cut to a byte: 254 + 2
// wraps round to 0.
TEST(Frame, WidthOrHeightZeroDrawsNothing) {
  for (const char* line : {"5A0,0,0,3,1", "5A0,0,5,0,1", "5B0,0,254,3,1", "5E0,0,0,4,1",
                           "5E0,0,6,0,1", "5F0,0,0,3,x", "5F0,0,3,0,x", "5C0,0,0,3,0"}) {
    TestRuntime t(InstallDrawingModules);
    PaintScreen(t);
    const auto before = ScreenBytes(t);
    t.Run(line);
    EXPECT_EQ(ScreenBytes(t), before) << line;
  }
}

TEST(Frame, RowsBelowTheWindowAreLeftOutWithoutWrapping) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  // Row numbers are passed on as a byte, so without the cut at the window's height the row
  // numbered 256 would be drawn on row 0. The rows above the frame are checked for that.
  t.Run("5A5,0,10,300,1");
  for (int cell = 0; cell < 5 * pc::kScreenColumns; ++cell) {
    ASSERT_EQ(t.Char(cell / 80, cell % 80), before[static_cast<size_t>(cell * 2)]) << cell;
  }
  EXPECT_EQ(t.Char(5, 0), 0xDA);
  // The last visible row shows a side, not a corner: the height is capped at 256 rows, which puts
  // the bottom edge far below the window.
  EXPECT_EQ(t.Char(24, 0), 0xB3);
  // A fill has its own row loop, which stops once the row reaches the window's height, so only
  // rows 20 to 24 of the 500 are written.
  t.Run("5F20,20,10,500,x");
  EXPECT_EQ(Chars(t, 24, 20, 3), "xxx");
  EXPECT_EQ(t.Char(0, 20), before[20 * 2]);
}

}  // namespace
}  // namespace rt
