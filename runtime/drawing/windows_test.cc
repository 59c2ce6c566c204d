/*
 * Drives the window command through command lines run on a test machine and checks the current
 * window, the screen bytes, the settings and the free DOS memory afterwards. In a line the first
 * character after the backquote is the sub-digit and the arguments follow at once, so
 * "`12,2,40,10" opens at top 2, left 2, and "`20" closes with n = 0. Tests of closing take a
 * picture of the screen before opening, draw over the window with command '5', close it and
 * compare. Where the free block is compared too, a SavedWindow block that was not given back would
 * show.
 */
#include "runtime/drawing/windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/testing/drawing_test_support.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;

// Holds left before top, whereas the command reads top first: "`116,18,41,5" gives {18, 16, 41,
// 5}. The fields are int so that the stream operator prints numbers; uint8_t values would come out
// as characters.
struct WindowRect {
  int left, top, width, height;
  bool operator==(const WindowRect&) const = default;
};

WindowRect Current(const TestRuntime& t) {
  return {t.rt.window_left, t.rt.window_top, t.rt.window_width, t.rt.window_height};
}

// Lets a failed EXPECT_EQ print the rectangle readably; it stands in the namespace of WindowRect
// so that GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const WindowRect& r) {
  return os << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

TEST(Window, OpenReadsItsLimitsAndDefaults) {
  const struct {
    const char* line;
    // The clipped cases follow from the corner: at top 3, left 5 there remain 80 - 5 = 75 columns
    // and 25 - 3 = 22 rows. An empty left centres the window, so width 60 starts at (80 - 60) / 2
    // = 10.
    WindowRect expected;
  } cases[] = {
      {"`116,18,41,5", {18, 16, 41, 5}},
      {"`1,,60", {10, 0, 60, 25}},  // centred across the screen
      {"`1", {0, 0, 80, 25}},
      {"`10,0,0,0", {0, 0, 80, 25}},    // width 0 and height 0 mean the whole screen
      {"`13,5,81,26", {5, 3, 75, 22}},  // too large: 80 and 25, then clipped to the screen
      {"`130,90", {79, 24, 1, 1}},      // top 24, left 79, default width 1
      {"`120,70,30,10", {70, 20, 10, 5}},
      {"`114,2,72,10", {2, 14, 72, 10}},
  };
  for (const auto& c : cases) {
    TestRuntime t(InstallDrawingModules);
    // A value other than 0, so that the check below proves that opening resets B.
    t.rt.var('B') = 9;
    t.Run(c.line);
    EXPECT_EQ(Current(t), c.expected) << c.line;
    EXPECT_EQ(t.rt.var('B'), 0) << c.line;
    EXPECT_EQ(t.rt.current_width, c.expected.width) << c.line;
    EXPECT_EQ(t.rt.current_height, c.expected.height) << c.line;
    EXPECT_EQ(t.rt.window_origin, pc::CellOffset(c.expected.top, c.expected.left)) << c.line;
  }
}

TEST(Window, RelativeArgumentsCountFromTheCurrentWindow) {
  TestRuntime t(InstallDrawingModules);
  t.Run("`15,10,20,5");
  // Each sign counts from the current window's own value: top 5 + 1, left 10 + 1, width 20 - 2,
  // height 5 - 2.
  t.Run("`1+1,+1,-2,-2");
  EXPECT_EQ(Current(t), (WindowRect{11, 6, 18, 3}));
  t.Run("`15,0,10,5");
  t.Run("`1+2");
  EXPECT_EQ(Current(t).top, 7);
}

TEST(Window, OpenChangesNothingOnTheScreenNorColumnNorCursor) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  const auto cursor = t.machine->cursor();
  t.rt.var('C') = 33;
  t.Run("`15,5,10,5");
  EXPECT_EQ(ScreenBytes(t), before);
  EXPECT_EQ(t.rt.var('C'), 33);
  EXPECT_EQ(t.machine->cursor().row, cursor.row);
  EXPECT_EQ(t.machine->cursor().hidden, cursor.hidden);
}

TEST(Window, CloseNPutsEachRegionBackNewestFirst) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  const uint16_t free_before = LargestFreeBlock(t);
  t.Run("`12,2,40,10");
  t.Run("5F,,,,a");
  t.Run("`14,4,10,3");
  t.Run("5F,,,,b");
  // This window covers columns 30 to 69 and overlaps the first one, which ends at column 41, so
  // its saved cells contain some of the 'a' fill. Closing in any order but newest first would
  // leave those on the screen.
  t.Run("`16,30,40,10");
  t.Run("5F,,,,c");
  t.Run("`20");
  EXPECT_EQ(ScreenBytes(t), before);
  EXPECT_EQ(Current(t), (WindowRect{0, 0, 80, 25}));
  EXPECT_EQ(t.rt.window_chain, 0);
  EXPECT_EQ(LargestFreeBlock(t), free_before);
}

TEST(Window, CloseWithoutPuttingBackLeavesTheDrawing) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  const uint16_t free_before = LargestFreeBlock(t);
  t.Run("`12,2,40,10");
  t.Run("`14,4,10,3");
  t.Run("5F,,,,b");
  const auto drawn = ScreenBytes(t);
  // Without a number n is 1, so only the inner window goes and the outer one becomes current
  // again.
  t.Run("`3");
  EXPECT_EQ(ScreenBytes(t), drawn);
  EXPECT_EQ(Current(t), (WindowRect{2, 2, 40, 10}));
  t.Run("`2");  // the outer window was saved before anything was drawn
  EXPECT_EQ(ScreenBytes(t), before);
  EXPECT_EQ(LargestFreeBlock(t), free_before);
}

TEST(Window, ClosingMoreThanAreOpenStopsWhenNoneIsLeft) {
  TestRuntime t(InstallDrawingModules);
  const uint16_t free_before = LargestFreeBlock(t);
  // Opens a window at top 2; the 2 is an argument, not part of the sub-digit.
  t.Run("`12");
  t.Run("`3");
  t.Run("`11,1,10,10");
  t.Run("`25");
  t.Run("`2");
  t.Run("`6");
  EXPECT_EQ(Current(t), (WindowRect{0, 0, 80, 25}));
  EXPECT_EQ(LargestFreeBlock(t), free_before);
}

TEST(Window, ClosingKeepsPositionAndSizeSettings) {
  TestRuntime t(InstallDrawingModules);
  t.Run("`12,2,40,10");
  t.rt.var('B') = 3;
  t.rt.var('C') = 4;
  // Differs from the 40 x 10 that opening stored, so a close that set the size again would be
  // noticed.
  t.rt.current_width = 7;
  t.rt.current_height = 2;
  t.Run("`2");
  EXPECT_EQ(t.rt.var('B'), 3);
  EXPECT_EQ(t.rt.var('C'), 4);
  EXPECT_EQ(t.rt.current_width, 7);
  EXPECT_EQ(t.rt.current_height, 2);
}

TEST(Window, WindowPastTheScreenIsClippedAndPutBackExactly) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  t.Run("`120,70,30,10");
  t.Run("5A,,,,2");
  EXPECT_EQ(t.Char(20, 70), 0xC9);
  EXPECT_EQ(t.Char(20, 79), 0xBB);
  EXPECT_EQ(t.Char(24, 70), 0xC8);
  EXPECT_EQ(t.Char(24, 79), 0xBC);
  EXPECT_EQ(t.Char(21, 0), before[pc::CellOffset(21, 0)]);  // nothing wrapped into the next row
  t.Run("`2");
  EXPECT_EQ(ScreenBytes(t), before);
}

TEST(Window, ShrinkingCloseTakes37RetracesForA72ColumnWindow) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  const uint16_t free_before = LargestFreeBlock(t);
  t.Run("`114,2,72,10");
  t.Run("5A,,,,2");
  t.Run("5F1,1,70,8,ABC");
  RetraceCounter retraces(t);
  t.Run("`6");
  // The steps run from d = 72 down to 72 / 2 = 36, which makes 37, with one wait after each.
  EXPECT_EQ(retraces.Count(), 37);
  EXPECT_EQ(ScreenBytes(t), before);
  EXPECT_EQ(Current(t), (WindowRect{0, 0, 80, 25}));
  EXPECT_EQ(LargestFreeBlock(t), free_before);
}

// The band still showing after step d: columns W - d to d, rows strictly between H - e and e.
bool StillShowing(int width, int height, int d, int row, int column) {
  // The division rounds down as in the command. For 20 x 8, d = 20 gives e = 8 and only row 0 is
  // uncovered; d = 19 gives e = 7 and leaves rows 2 to 6 of columns 1 to 19; d = 10 gives e = 4,
  // no row lies strictly between 4 and 4, and the window is gone.
  const int e = height * d / width;
  return row > height - e && row < e && column >= width - d && column <= d;
}

TEST(Window, ShrinkingCloseUncoversTheWindowFromItsEdgesInward) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  t.Run("`15,10,20,8");
  t.Run("5F,,,,#");
  const auto covered = ScreenBytes(t);
  RetraceCounter retraces(t);
  t.Run("`6");
  // Every retrace wait saw the screen of exactly one step, and the steps came in order.
  const auto& seen = retraces.Screens();
  ASSERT_EQ(seen.size(), 11u);  // d = 20 down to 10
  for (size_t step = 0; step < seen.size(); ++step) {
    const int d = 20 - static_cast<int>(step);
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 20; ++column) {
        const size_t at = pc::CellOffset(5 + row, 10 + column);
        const auto& expected = StillShowing(20, 8, d, row, column) ? covered : before;
        ASSERT_EQ(seen[step][at], expected[at]) << "d " << d << " row " << row << " col " << column;
      }
    }
  }
  EXPECT_EQ(ScreenBytes(t), before);
}

TEST(Window, OneColumnWindowClosesAtOnce) {
  TestRuntime t(InstallDrawingModules);
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  t.Run("`15,5,1,10");
  t.Run("5F,,,,|");
  RetraceCounter retraces(t);
  t.Run("`6");
  EXPECT_EQ(retraces.Count(), 0);
  EXPECT_EQ(ScreenBytes(t), before);
}

TEST(Window, ShrinkingCloseDoesNotWaitOnAMonochromeScreen) {
  pc::MachineConfig config;
  config.mono = true;
  TestRuntime t(InstallDrawingModules, "QUIT\n", std::move(config));
  PaintScreen(t);
  const auto before = ScreenBytes(t);
  t.Run("`114,2,72,10");
  t.Run("5A,,,,2");
  // The clock stands in for a retrace count here: if it has not moved, the close did not wait.
  const int64_t start = t.host.now;
  t.Run("`6");
  EXPECT_EQ(t.host.now, start);
  EXPECT_EQ(ScreenBytes(t), before);
}

TEST(Window, SubDigitsWithoutAnOperationDoNothing) {
  TestRuntime t(InstallDrawingModules);
  const uint16_t free_before = LargestFreeBlock(t);
  // One runtime serves all the lines, so a window or block left behind by one would still show
  // after the next. The last line finds no open window to shrink.
  for (const char* line : {"`", "`4", "`5A2,2,10,3", "`6"}) {
    t.Run(line);
    EXPECT_EQ(Current(t), (WindowRect{0, 0, 80, 25})) << line;
    EXPECT_EQ(t.rt.window_chain, 0) << line;
  }
  EXPECT_EQ(LargestFreeBlock(t), free_before);
}

TEST(Window, OpeningUntilMemoryRunsOutEndsTheProgram) {
  pc::MachineConfig config;
  config.memory_kb = 64;
  TestRuntime t(InstallDrawingModules, "QUIT\n", std::move(config));
  t.host.redirect_stdout = true;
  // The program is expected to end with the value of A as its exit code.
  t.rt.var('A') = 42;
  int opened = 0;
  try {
    // A full-screen window takes (80 * 25 + 12) / 8 = 251 paragraphs, or 4016 bytes, so 64 KB
    // cannot hold more than 16 and the limit of 1000 only keeps a faulty run from going on for
    // ever.
    for (; opened < 1000; ++opened) t.Run("`10,0,80,25");
    FAIL() << "1000 full-screen windows fitted into 64 KB";
  } catch (const pc::ProgramEnded& end) {
    EXPECT_EQ(end.code, 42);
  }
  // Counts only the opens that returned, so the program must have ended on a later window and not
  // on the first.
  EXPECT_GT(opened, 0);
  EXPECT_EQ(t.Stdout(), "Out of memory - task abandoned");
}

}  // namespace
}  // namespace rt
