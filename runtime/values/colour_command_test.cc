// The colour command '=': attributes, border, clearing the screen and the window.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/platform.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;

struct ColourCase {
  const char* line;
  uint8_t i_before, j_before;
  uint8_t i_after, j_after;
};

TEST(ColourCommand, SetsTheAttributes) {
  const ColourCase cases[] = {
      {"=A,1", 0x52, 0x40, 0x12, 0x40},
      {"=A0,15", 0x17, 0x40, 0xF0, 0x40},
      {"=A+1", 0x1F, 0x40, 0x10, 0x40},  // the foreground wraps within 4 bits
      {"=A7,5,3,", 0x17, 0x40, 0x57, 0x30},
      {"=A", 0x17, 0x40, 0x17, 0x40},
      {"=A,,4", 0x17, 0x2C, 0x17, 0x4C},
      {"=A-1,+1", 0x10, 0x40, 0x2F, 0x40},
      {"=A31,18", 0x17, 0x40, 0x2F, 0x40},  // low 4 bits of each colour
      {"=C14,1,0", 0x17, 0x4F, 0x1E, 0x0F},
      // Any other sub-letter sets the whole of J, also from absent arguments.
      {"=D", 0x1E, 0x40, 0x1E, 0x4E},
      {"=D2,3", 0x1E, 0x40, 0x1E, 0x32},
      {"=D,6", 0x1E, 0x4F, 0x1E, 0x6E},
      {"=D+1", 0x1E, 0x40, 0x1E, 0x4F},   // relative to I's foreground
      {"=D,+1", 0x1E, 0x40, 0x1E, 0x5E},  // relative to J's own background
      {"=", 0x17, 0x40, 0x17, 0x47},      // no sub-letter: as any other
  };
  for (const ColourCase& c : cases) {
    TestRuntime t;
    t.rt.var('I') = c.i_before;
    t.rt.var('J') = c.j_before;
    t.Run(c.line);
    EXPECT_EQ(t.rt.var('I'), c.i_after) << c.line;
    EXPECT_EQ(t.rt.var('J'), c.j_after) << c.line;
  }
}

TEST(ColourCommand, BorderOnlyOnAColourDisplay) {
  TestRuntime colour;
  colour.Run("=A1,7,15,2");
  EXPECT_EQ(colour.machine->border(), 2);
  EXPECT_EQ(colour.rt.var('I'), 0x71);
  EXPECT_EQ(colour.rt.var('J'), 0xF0);
  colour.Run("=A7,5,3,");  // an empty fourth argument leaves the border alone
  EXPECT_EQ(colour.machine->border(), 2);
  colour.Run("=A,,,+1");  // relative to 0
  EXPECT_EQ(colour.machine->border(), 1);

  pc::MachineConfig config;
  config.mono = true;
  TestRuntime mono(testing::InstallBasicModules, "QUIT\n", std::move(config));
  mono.Run("=A1,7,15,2");
  EXPECT_EQ(mono.machine->border(), 0);
  EXPECT_EQ(mono.rt.var('I'), 0x71);
  EXPECT_EQ(mono.rt.var('J'), 0xF0);
}

TEST(ColourCommand, ClearWindowFillsExactlyTheWindow) {
  TestRuntime t;
  t.rt.window_left = 19;
  t.rt.window_top = 10;
  t.rt.window_width = 41;
  t.rt.window_height = 5;
  t.rt.window_origin = pc::CellOffset(10, 19);
  t.Run("NA0,0,x");  // in the window's top-left cell
  t.Run("=C14,1,0");
  int filled = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const bool inside = row >= 10 && row < 15 && column >= 19 && column < 60;
      EXPECT_EQ(t.Char(row, column), ' ');
      EXPECT_EQ(t.Attr(row, column), inside ? 0x1E : 0x07) << row << "," << column;
      filled += inside && t.Attr(row, column) == 0x1E;
    }
  }
  EXPECT_EQ(filled, 205);
}

TEST(ColourCommand, ClearWindowOfAnOddWindowStaysOnTheScreen) {
  TestRuntime t;
  t.rt.window_width = 80;
  t.rt.window_height = 25;
  t.rt.window_origin = pc::CellOffset(20, 60);  // reaches past the right and bottom edges
  t.Run("=C14,1");
  EXPECT_EQ(t.Attr(20, 60), 0x1E);
  EXPECT_EQ(t.Attr(24, 79), 0x1E);
  EXPECT_EQ(t.Attr(21, 59), 0x07);  // no wrap into the next row
  EXPECT_EQ(t.Attr(19, 79), 0x07);
}

TEST(ColourCommand, ClearScreenIgnoresTheWindowAndHomesTheCursor) {
  TestRuntime t;
  t.rt.var('I') = 0x4E;
  t.Run("NA3,3,text");
  t.rt.window_left = 10;
  t.rt.window_top = 5;
  t.rt.window_width = 10;
  t.rt.window_height = 5;
  t.rt.window_origin = pc::CellOffset(5, 10);
  platform::SetCursor(*t.machine, 0, 5, 5);
  t.Run("=B");
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(t.Row(row), std::string(80, ' '));
    for (int column = 0; column < 80; ++column) EXPECT_EQ(t.Attr(row, column), 0x07);
  }
  EXPECT_EQ(t.machine->cursor().row, 0);
  EXPECT_EQ(t.machine->cursor().column, 0);
  EXPECT_EQ(t.rt.window_width, 10);
  EXPECT_EQ(t.rt.var('I'), 0x4E);
}

}  // namespace
}  // namespace rt
