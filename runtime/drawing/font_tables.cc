#include "runtime/drawing/font_tables.h"

#include <array>
#include <string_view>

#include "runtime/core/modules.h"
#include "runtime/core/runtime_state.h"
#include "runtime/drawing/banner_fonts.h"

namespace rt {
namespace {

// Base fonts 1 and 4, byte for byte: key, cell codes. A code from B0h up is a cell, a code
// from 7Bh to AFh is a cell of that code + 35h that ends its row, and FEh before the first
// cell starts the glyph one row lower.
// clang-format off
constexpr std::array<uint8_t, 470> kBaseFont1 = {
    0xD6, 0x01,  // length 470
    'A', 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xE3, 0xDB, 0xAF, 0xDF, 0xE4, 0xDF, 0xAF,  // width 4
    'B', 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xE3, 0xDB, 0xAF, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    'C', 0xDB, 0xE3, 0xAD, 0xDB, 0xAF, 0xDF, 0xE3, 0xAD,  // width 3
    'D', 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xE4, 0xDB, 0xAF, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    'E', 0xDB, 0xE3, 0xE3, 0xAD, 0xDB, 0xE3, 0xAD, 0xDF, 0xE3, 0xE3, 0xAD,  // width 4
    'F', 0xDB, 0xE3, 0xE3, 0xAD, 0xDB, 0xE3, 0xAD, 0xDF, 0xAF,  // width 4
    'G', 0xDB, 0xE3, 0xE3, 0xAD, 0xDB, 0xE4, 0xA7, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    'H', 0xDB, 0xE2, 0xDB, 0xAD, 0xDB, 0xE3, 0xDB, 0xAF, 0xDF, 0xE4, 0xDF, 0xAF,  // width 4
    'I', 0xDB, 0xAD, 0xDB, 0xAF, 0xDF, 0xAF,  // width 2
    'J', 0xDF, 0xDB, 0xE3, 0xAD, 0xFF, 0xDB, 0xAF, 0xDF, 0xE3, 0xAF,  // width 4
    'K', 0xDB, 0xE2, 0xDB, 0xAD, 0xDB, 0xE3, 0xDC, 0xAB, 0xDF, 0xE4, 0xDF, 0xAF,  // width 4
    'L', 0xDB, 0xAD, 0xDB, 0xAF, 0xDF, 0xE3, 0xAD,  // width 3
    'M', 0xDB, 0xE3, 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xE4, 0xDF, 0xE4, 0xDB, 0xAF, 0xDF, 0xE4, 0xFF, 0xFF, 0xDF, 0xAF,  // width 6
    'N', 0xDB, 0xDC, 0xFF, 0xDB, 0xAD, 0xDB, 0xE3, 0xDB, 0xDB, 0xAF, 0xDF, 0xE4, 0xFF, 0xDF, 0xAF,  // width 5
    'O', 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xE4, 0xDB, 0xAF, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    'P', 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xE3, 0xE3, 0xAF, 0xDF, 0xAF,  // width 4
    'Q', 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xE4, 0xDB, 0xAF, 0xDF, 0xE3, 0xE3, 0xE3, 0xAD,  // width 5
    'R', 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xDB, 0xE3, 0xAF, 0xDF, 0xE4, 0xDF, 0xAD,  // width 4
    'S', 0xDB, 0xE3, 0xE3, 0xAD, 0xDF, 0xE3, 0xDB, 0xAD, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    'T', 0xDF, 0xDB, 0xE3, 0xAD, 0xFF, 0xDB, 0xAF, 0xFF, 0xDF, 0xAF,  // width 4
    'U', 0xDB, 0xE2, 0xDB, 0xAD, 0xDB, 0xE4, 0xDB, 0xAF, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    'V', 0xDB, 0xE2, 0xDB, 0xAD, 0xDB, 0xE4, 0xDB, 0xAF, 0xFF, 0xDF, 0xE2, 0xAB,  // width 4
    'W', 0xDB, 0xE2, 0xFF, 0xFF, 0xDB, 0xAD, 0xDB, 0xE4, 0xDC, 0xFF, 0xDB, 0xAF, 0xDF, 0xE3, 0xE2, 0xDF, 0xE3, 0xAF,  // width 6
    'X', 0xDB, 0xE2, 0xDB, 0xAD, 0xDC, 0xDF, 0xDC, 0xAB, 0xDF, 0xE4, 0xDF, 0xAF,  // width 4
    'Y', 0xDB, 0xE2, 0xDB, 0xAD, 0xDF, 0xDB, 0xE3, 0xAF, 0xFF, 0xDF, 0xAF,  // width 4
    'Z', 0xDF, 0xE3, 0xDB, 0xAD, 0xDC, 0xDF, 0xE2, 0xAB, 0xDF, 0xE3, 0xE3, 0xAD,  // width 4
    '0', 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xE4, 0xDB, 0xAF, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    '1', 0xDF, 0xDB, 0xAD, 0xFF, 0xDB, 0xAF, 0xDF, 0xE3, 0xE3, 0xAD,  // width 4
    '2', 0xDB, 0xE3, 0xDB, 0xAD, 0xDC, 0xE1, 0xDF, 0xAF, 0xDF, 0xE3, 0xE3, 0xAD,  // width 4
    '3', 0xDF, 0xE3, 0xDB, 0xAD, 0xFF, 0xDF, 0xDB, 0xAF, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    '4', 0xDB, 0xAD, 0xDB, 0xE1, 0xDB, 0xAD, 0xFF, 0xE0, 0xDF, 0xAF,  // width 4
    '5', 0xDB, 0xE3, 0xE3, 0xAD, 0xDF, 0xE3, 0xDB, 0xAD, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    '6', 0xDB, 0xE3, 0xE3, 0xAD, 0xDB, 0xE3, 0xDB, 0xAD, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    '7', 0xDF, 0xE3, 0xDB, 0xAD, 0xFF, 0xFF, 0xDB, 0xAF, 0xFF, 0xFF, 0xDF, 0xAF,  // width 4
    '8', 0xDB, 0xE3, 0xDB, 0xAD, 0xDB, 0xE3, 0xDB, 0xAF, 0xDF, 0xE3, 0xE3, 0xAF,  // width 4
    '9', 0xDB, 0xE3, 0xDB, 0xAD, 0xDF, 0xE3, 0xDB, 0xAF, 0xFF, 0xFF, 0xDF, 0xAF,  // width 4
    '.', 0xFE, 0xFE, 0xDF, 0xAD,  // width 2
    '-', 0xFE, 0xDF, 0xE3, 0xAD,  // width 3
    ':', 0xFE, 0xDF, 0xAD, 0xDF,  // width 2
};
constexpr std::array<uint8_t, 327> kBaseFont4 = {
    0x47, 0x01,  // length 327
    'A', 0xC9, 0xCD, 0x86, 0xCC, 0xCD, 0x84, 0xCA, 0xFF, 0x95,  // width 3
    'B', 0xCB, 0xCD, 0x86, 0xCC, 0xCD, 0x84, 0xCA, 0xCD, 0x87,  // width 3
    'C', 0xC9, 0xCD, 0x86, 0x85, 0xC8, 0xCD, 0x87,  // width 3
    'D', 0xCB, 0xCD, 0x86, 0xBA, 0xFF, 0x85, 0xCA, 0xCD, 0x87,  // width 3
    'E', 0xC9, 0x98, 0xCC, 0x98, 0xC8, 0x98,  // width 2
    'F', 0xC9, 0x98, 0xCC, 0x98, 0x95,  // width 2
    'G', 0xC9, 0x98, 0xBA, 0xFF, 0x96, 0xC8, 0xCD, 0x87,  // width 3
    'H', 0xCB, 0xFF, 0x96, 0xCC, 0xCD, 0x84, 0xCA, 0xFF, 0x95,  // width 3
    'I', 0x96, 0x85, 0x95,  // width 1
    'J', 0xCD, 0xCB, 0x98, 0xFF, 0x85, 0xCD, 0x87,  // width 3
    'K', 0xCB, 0x94, 0xCC, 0xCA, 0x86, 0xCA, 0xFF, 0x95,  // width 3
    'L', 0x96, 0x85, 0xC8, 0x98,  // width 2
    'M', 0xC9, 0xCB, 0x86, 0xBA, 0xFF, 0x85, 0xCA, 0xFF, 0x95,  // width 3
    'N', 0xCB, 0xCD, 0x86, 0xBA, 0xFF, 0x85, 0xCA, 0xFF, 0x95,  // width 3
    'O', 0xC9, 0xCD, 0x86, 0xBA, 0xFF, 0x85, 0xC8, 0xCD, 0x87,  // width 3
    'P', 0xC9, 0xCD, 0x86, 0xCC, 0xCD, 0x87, 0x95,  // width 3
    'Q', 0xC9, 0xCD, 0x86, 0xBA, 0xFF, 0x85, 0xC8, 0xCD, 0xCA, 0x98,  // width 4
    'R', 0xC9, 0xCD, 0x86, 0xCC, 0xCB, 0x87, 0xCA, 0xC8, 0x98,  // width 3
    'S', 0xC9, 0xCD, 0x86, 0xC8, 0xCD, 0x86, 0xC8, 0xCD, 0x87,  // width 3
    'T', 0xCD, 0xCB, 0x98, 0xFF, 0x85, 0xFF, 0x95,  // width 3
    'U', 0xCB, 0xFF, 0x96, 0xBA, 0xFF, 0x85, 0xC8, 0xCD, 0x87,  // width 3
    'V', 0xCB, 0xFF, 0xFF, 0x96, 0xC8, 0xBB, 0xC9, 0x87, 0xFF, 0xC8, 0x87,  // width 4
    'W', 0xCB, 0xFF, 0x96, 0xBA, 0xFF, 0x85, 0xC8, 0xCA, 0x87,  // width 3
    'X', 0xCD, 0xBB, 0xC9, 0x98, 0xFF, 0xCC, 0x84, 0xCD, 0xBC, 0xC8, 0x98,  // width 4
    'Y', 0xCB, 0xFF, 0x96, 0xC8, 0xCB, 0x87, 0xFF, 0x95,  // width 3
    'Z', 0xCD, 0xCD, 0x86, 0xC9, 0xCD, 0x87, 0xC8, 0xCD, 0x98,  // width 3
    '0', 0xC9, 0xCD, 0x86, 0xBA, 0xFF, 0x85, 0xC8, 0xCD, 0x87,  // width 3
    '1', 0x86, 0x85, 0x95,  // width 1
    '2', 0xC9, 0xCD, 0x86, 0xC9, 0xCD, 0x87, 0xC8, 0xCD, 0x87,  // width 3
    '3', 0xC9, 0xCD, 0x86, 0xFF, 0xCD, 0x84, 0xC8, 0xCD, 0x87,  // width 3
    '4', 0x94, 0x85, 0xC8, 0x99,  // width 2
    '5', 0xC9, 0xCD, 0x98, 0xC8, 0xCD, 0x86, 0xC8, 0xCD, 0x87,  // width 3
    '6', 0xC9, 0x98, 0xCC, 0xCD, 0x86, 0xC8, 0xCD, 0x87,  // width 3
    '7', 0xCD, 0xCD, 0x86, 0xFF, 0xFF, 0x85, 0xFF, 0xFF, 0x85,  // width 3
    '8', 0xC9, 0xCD, 0x86, 0xCC, 0xCD, 0x84, 0xC8, 0xCD, 0x87,  // width 3
    '9', 0xC9, 0xCD, 0x86, 0xC8, 0xCD, 0x84, 0xFF, 0xFF, 0x85,  // width 3
    0x20,  // terminator
};
// clang-format on

// Base font 3 is kept as pictures, one string per cell row, from which its block is worked
// out when the program is compiled. '#' is a cell of ink, '^' ink in the upper half only,
// '_' ink in the lower half only, '.' paper. The shadow is the ink moved half a row down and
// one column right, so capitals and digits (five rows of two-column strokes) get a shadow
// column on the right of every stroke and a sixth row of shadow starting one column in.
// Lower case letters without ascenders start one row down with their top in the lower
// half; g, j, p, q and y reach into the seventh row.
struct GlyphPicture {
  char key;
  std::array<std::string_view, kBannerAreaRows> rows;
};

// clang-format off
constexpr std::array<GlyphPicture, 65> kFont3Pictures = {{
    {'A', {"######",
          "##..##",
          "######",
          "##..##",
          "##..##"}},
    {'B', {"#####.",
          "##..##",
          "#####.",
          "##..##",
          "#####."}},
    {'C', {"######",
          "##....",
          "##....",
          "##....",
          "######"}},
    {'D', {"#####.",
          "##..##",
          "##..##",
          "##..##",
          "#####."}},
    {'E', {"######",
          "##....",
          "#####.",
          "##....",
          "######"}},
    {'F', {"######",
          "##....",
          "#####.",
          "##....",
          "##...."}},
    {'G', {"######",
          "##....",
          "##.###",
          "##..##",
          "######"}},
    {'H', {"##..##",
          "##..##",
          "######",
          "##..##",
          "##..##"}},
    {'I', {"##",
          "##",
          "##",
          "##",
          "##"}},
    {'J', {"....##",
          "....##",
          "....##",
          "##..##",
          "######"}},
    {'K', {"##..##",
          "##.##.",
          "####..",
          "##.##.",
          "##..##"}},
    {'L', {"##....",
          "##....",
          "##....",
          "##....",
          "######"}},
    {'M', {"##...##",
          "###.###",
          "##.#.##",
          "##...##",
          "##...##"}},
    {'N', {"##...##",
          "###..##",
          "##.#.##",
          "##..###",
          "##...##"}},
    {'O', {"######",
          "##..##",
          "##..##",
          "##..##",
          "######"}},
    {'P', {"######",
          "##..##",
          "######",
          "##....",
          "##...."}},
    {'Q', {"######.",
          "##..##.",
          "##..##.",
          "##.###.",
          "#######"}},
    {'R', {"######",
          "##..##",
          "#####.",
          "##.##.",
          "##..##"}},
    {'S', {"######",
          "##....",
          "######",
          "....##",
          "######"}},
    {'T', {"######",
          "..##..",
          "..##..",
          "..##..",
          "..##.."}},
    {'U', {"##..##",
          "##..##",
          "##..##",
          "##..##",
          "######"}},
    {'V', {"##..##",
          "##..##",
          "##..##",
          ".####.",
          "..##.."}},
    {'W', {"##...##",
          "##...##",
          "##.#.##",
          "###.###",
          "##...##"}},
    {'X', {"##..##",
          ".####.",
          "..##..",
          ".####.",
          "##..##"}},
    {'Y', {"##..##",
          "##..##",
          ".####.",
          "..##..",
          "..##.."}},
    {'Z', {"######",
          "...##.",
          "..##..",
          ".##...",
          "######"}},
    {'a', {"",
          "_____",
          "___##",
          "##.##",
          "#####"}},
    {'b', {"##...",
          "##___",
          "##^##",
          "##.##",
          "#####"}},
    {'c', {"",
          "_____",
          "##^^^",
          "##...",
          "#####"}},
    {'d', {"...##",
          "___##",
          "##^##",
          "##.##",
          "#####"}},
    {'e', {"",
          "_____",
          "##^##",
          "##^^^",
          "#####"}},
    {'f', {".####",
          ".##..",
          "####.",
          ".##..",
          ".##.."}},
    {'g', {"",
          "_____",
          "##^##",
          "##.##",
          "#####",
          ".__##",
          ".^^^^"}},
    {'h', {"##...",
          "##___",
          "##^##",
          "##.##",
          "##.##"}},
    {'i', {"__",
          "__",
          "##",
          "##",
          "##"}},
    {'j', {"...__",
          "...__",
          "...##",
          "...##",
          "...##",
          "___##",
          "^^^^^"}},
    {'k', {"##....",
          "##.__.",
          "####..",
          "##.##.",
          "##..##"}},
    {'l', {"##.",
          "##.",
          "##.",
          "##.",
          "###"}},
    {'m', {"",
          "______.",
          "##^#^##",
          "##.#.##",
          "##.#.##"}},
    {'n', {"",
          "_____",
          "##^##",
          "##.##",
          "##.##"}},
    {'o', {"",
          "_____",
          "##^##",
          "##.##",
          "#####"}},
    {'p', {"",
          "_____",
          "##^##",
          "##.##",
          "#####",
          "##",
          "^^"}},
    {'q', {"",
          "_____",
          "##^##",
          "##.##",
          "#####",
          "...##",
          "...^^"}},
    {'r', {"",
          "_____",
          "##^^^",
          "##...",
          "##..."}},
    {'s', {"",
          "_____",
          "##^^^",
          "^^^##",
          "#####"}},
    {'t', {".##",
          "_##__",
          "^##^^",
          ".##",
          ".####"}},
    {'u', {"",
          "__.__",
          "##.##",
          "##.##",
          "#####"}},
    {'v', {"",
          "__..__",
          "##..##",
          ".####.",
          "..##.."}},
    {'w', {"",
          "__._.__",
          "##.#.##",
          "##.#.##",
          "#######"}},
    {'x', {"",
          "__..__",
          "^#__#^",
          "._##_.",
          "##..##"}},
    {'y', {"",
          "__.__",
          "##.##",
          "##.##",
          "#####",
          ".__##",
          ".^^^^"}},
    {'z', {"",
          "_____",
          "^^^##",
          "._#^.",
          "#####"}},
    {'0', {"######",
          "##.###",
          "##..##",
          "###.##",
          "######"}},
    {'1', {"####",
          "..##",
          "..##",
          "..##",
          "######"}},
    {'2', {"######",
          "....##",
          "######",
          "##....",
          "######"}},
    {'3', {"######",
          "....##",
          ".#####",
          "....##",
          "######"}},
    {'4', {"##..##",
          "##..##",
          "######",
          "....##",
          "....##"}},
    {'5', {"######",
          "##....",
          "#####.",
          "....##",
          "#####."}},
    {'6', {"######",
          "##....",
          "######",
          "##..##",
          "######"}},
    {'7', {"######",
          "....##",
          "...##.",
          "..##..",
          "..##.."}},
    {'8', {"######",
          "##..##",
          "######",
          "##..##",
          "######"}},
    {'9', {"######",
          "##..##",
          "######",
          "....##",
          "######"}},
    {'.', {"",
          "",
          "",
          "",
          "##"}},
    {'-', {"",
          "",
          "####"}},
    {':', {"",
          "",
          "##",
          "",
          "##"}},
}};
// clang-format on

// Working out the block of base font 3 from its pictures.
constexpr int kPictureColumns = 8;  // the widest glyph, its shadow column included
constexpr int kHalfRows = kBannerAreaRows * 2;
constexpr uint8_t kPaperCell = 0xFF;
constexpr uint8_t kFont3Terminator = 0x7A;

// Reached only while compiling, for a picture that cannot be encoded: stops the build.
void BadPicture(const char*) {}

constexpr bool Ink(const GlyphPicture& g, int half_row, int column) {
  if (half_row < 0 || column < 0 || half_row >= kHalfRows) return false;
  const std::string_view& row = g.rows[static_cast<size_t>(half_row / 2)];
  if (static_cast<size_t>(column) >= row.size()) return false;
  const char c = row[static_cast<size_t>(column)];
  return half_row % 2 == 0 ? (c == '#' || c == '^') : (c == '#' || c == '_');
}

enum Half { kPaper, kInk, kShadow };

constexpr Half HalfAt(const GlyphPicture& g, int half_row, int column) {
  if (Ink(g, half_row, column)) return kInk;
  return Ink(g, half_row - 1, column - 1) ? kShadow : kPaper;
}

// The cell character for an upper and a lower half.
constexpr std::array<std::array<uint8_t, 3>, 3> kHalvesToCell = {{
    {0xFF, 0xDC, 0xE2},  // upper half paper: lower paper, ink, shadow
    {0xDF, 0xDB, 0xE3},  // upper half ink
    {0xE0, 0xE1, 0xE4},  // upper half shadow
}};

constexpr uint8_t CellAt(const GlyphPicture& g, int row, int column) {
  return kHalvesToCell[HalfAt(g, row * 2, column)][HalfAt(g, row * 2 + 1, column)];
}

constexpr void CheckPicture(const GlyphPicture& g) {
  for (const std::string_view& row : g.rows) {
    if (row.size() > kPictureColumns - 1) BadPicture("no room for the shadow column");
    for (const char c : row) {
      if (c != '#' && c != '^' && c != '_' && c != '.') BadPicture("unknown picture character");
    }
  }
  for (int column = 0; column < kPictureColumns; ++column) {
    if (Ink(g, kHalfRows - 1, column)) BadPicture("no room for the shadow below");
  }
}

// Cells in a row up to its last cell that is not paper.
constexpr int RowLength(const GlyphPicture& g, int row) {
  int length = 0;
  for (int column = 0; column < kPictureColumns; ++column) {
    if (CellAt(g, row, column) != kPaperCell) length = column + 1;
  }
  return length;
}

struct RowSpan {
  int first = kBannerAreaRows, last = -1;
};

constexpr RowSpan UsedRows(const GlyphPicture& g) {
  RowSpan span;
  for (int row = 0; row < kBannerAreaRows; ++row) {
    if (RowLength(g, row) == 0) continue;
    if (row < span.first) span.first = row;
    span.last = row;
  }
  if (span.last < 0) BadPicture("empty glyph");
  return span;
}

// Key, the FEh codes for the rows above the glyph, then every row's cells, the last cell of
// each row as its row-end code.
constexpr size_t RecordSize(const GlyphPicture& g) {
  CheckPicture(g);
  const RowSpan used = UsedRows(g);
  size_t size = 1 + static_cast<size_t>(used.first);
  for (int row = used.first; row <= used.last; ++row) {
    const int length = RowLength(g, row);
    if (length == 0) BadPicture("a blank row inside a glyph has no code");
    size += static_cast<size_t>(length);
  }
  return size;
}

template <size_t N>
constexpr size_t EncodeRecord(const GlyphPicture& g, std::array<uint8_t, N>& out, size_t pos) {
  const RowSpan used = UsedRows(g);
  out[pos++] = static_cast<uint8_t>(g.key);
  for (int row = 0; row < used.first; ++row) out[pos++] = kRowDown;
  for (int row = used.first; row <= used.last; ++row) {
    const int length = RowLength(g, row);
    for (int column = 0; column < length - 1; ++column) out[pos++] = CellAt(g, row, column);
    out[pos++] = static_cast<uint8_t>(CellAt(g, row, length - 1) - kRowEndOffset);
  }
  return pos;
}

constexpr size_t Font3BlockSize() {
  size_t size = 2 + 1;  // length word, terminator
  for (const GlyphPicture& g : kFont3Pictures) size += RecordSize(g);
  return size;
}

constexpr auto MakeFont3Block() {
  std::array<uint8_t, Font3BlockSize()> block{};
  block[0] = static_cast<uint8_t>(block.size() & 0xFF);
  block[1] = static_cast<uint8_t>(block.size() >> 8);
  size_t pos = 2;
  for (const GlyphPicture& g : kFont3Pictures) pos = EncodeRecord(g, block, pos);
  block[pos] = kFont3Terminator;
  return block;
}

constexpr auto kBaseFont3 = MakeFont3Block();

}  // namespace

std::span<const uint8_t> BaseFontBlock(int base_font) {
  switch (base_font) {
    case 1:
      return kBaseFont1;
    case 3:
      return kBaseFont3;
    case 4:
      return kBaseFont4;
    default:
      return {};
  }
}

// A mask bit of a base font without glyph data (2, 5) is dropped, so FontMask never
// promises a font that the program does not carry.
void InstallBannerFonts(ProgramAssembly& p, uint8_t mask) {
  p.options.font_mask = static_cast<uint8_t>(mask & kBuiltFontMask);
  for (int font = 1; font <= 5; ++font) {
    const bool present = (p.options.font_mask >> (font - 1)) & 1;
    p.services.fonts[static_cast<size_t>(font - 1)] =
        present ? BaseFontBlock(font) : std::span<const uint8_t>{};
  }
}

}  // namespace rt
