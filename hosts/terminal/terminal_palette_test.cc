/*
 * Checks how a PC colour number becomes the number a terminal takes, at each colour depth. The
 * depth is first chosen from the terminal's colour count; the tests exercise that choice and the
 * conversion separately. Expected values are written out, except for direct colour, which is
 * compared with the VGA table itself.
 */
#include "hosts/terminal/terminal_palette.h"

#include <gtest/gtest.h>

namespace hosts {
namespace {

TEST(TerminalPaletteTest, VgaColoursHaveBrownNotDarkYellow) {
  EXPECT_EQ(kVgaColours[6], 0xAA5500u);
  EXPECT_EQ(kVgaColours[14], 0xFFFF55u);
}

// The nearest fixed entries (16 to 255) of the xterm palette, for each PC colour.
TEST(TerminalPaletteTest, EachPcColourTakesItsNearestFixedEntryOf256) {
  // Colour 7 (AAAAAAh) takes grey 248 (A8A8A8h, squared distance 12) over cube entry 145 (AFAFAFh,
  // 75).
  constexpr int kExpected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                 240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(TerminalColour(pc, ColourDepth::k256), kExpected[pc]) << "colour " << pc;
  }
  EXPECT_EQ(Xterm256Rgb(130), 0xAF5F00u);  // brown stays brown
}

TEST(TerminalPaletteTest, DirectColourIsExactAndNeverAPaletteIndex) {
  for (int pc = 0; pc < 16; ++pc) {
    const int colour = TerminalColour(pc, ColourDepth::kDirect);
    // Black is the tightest case: 000000h is sent as 000100h, exactly 256.
    EXPECT_GE(colour, 256) << "colour " << pc;
    // Only the green of black and the blues moves, by 1.
    EXPECT_EQ(static_cast<uint32_t>(colour) & 0xFF00FFu, kVgaColours[pc] & 0xFF00FFu);
    // The subtraction is unsigned, so a green that went down would wrap to a huge value and fail
    // too.
    EXPECT_LE((static_cast<uint32_t>(colour) >> 8 & 0xFF) - (kVgaColours[pc] >> 8 & 0xFF), 1u);
  }
  EXPECT_EQ(TerminalColour(6, ColourDepth::kDirect), 0xAA5500);
}

TEST(TerminalPaletteTest, SixteenAndEightColoursFollowPcOrderInAnsiNumbers) {
  struct Case {
    int pc, sixteen, eight;
  };
  // Colour 9 is 1 plus the bright bit: 1 maps to 4, giving 12 of sixteen and 4 of eight. 22 is
  // masked to 6, so it matches brown's row.
  constexpr Case kCases[] = {{0, 0, 0},  {1, 4, 4},   {2, 2, 2},   {3, 6, 6}, {4, 1, 1},
                             {5, 5, 5},  {6, 3, 3},   {7, 7, 7},   {8, 8, 0}, {9, 12, 4},
                             {12, 9, 1}, {14, 11, 3}, {15, 15, 7}, {22, 3, 3}};
  for (const Case& c : kCases) {
    EXPECT_EQ(TerminalColour(c.pc, ColourDepth::kSixteen), c.sixteen) << c.pc;
    EXPECT_EQ(TerminalColour(c.pc, ColourDepth::kEight), c.eight) << c.pc;
  }
  EXPECT_EQ(TerminalColour(3, ColourDepth::kNone), -1);
}

TEST(TerminalPaletteTest, DepthFollowsTheColoursTheTerminalReports) {
  EXPECT_EQ(DepthForColours(-1), ColourDepth::kNone);
  EXPECT_EQ(DepthForColours(0), ColourDepth::kNone);
  EXPECT_EQ(DepthForColours(8), ColourDepth::kEight);
  EXPECT_EQ(DepthForColours(16), ColourDepth::kSixteen);
  // A count between two steps takes the lower one, so 88 colours are used as 16.
  EXPECT_EQ(DepthForColours(88), ColourDepth::kSixteen);
  EXPECT_EQ(DepthForColours(256), ColourDepth::k256);
  EXPECT_EQ(DepthForColours(0x1000000), ColourDepth::kDirect);
}

}  // namespace
}  // namespace hosts
