// The selection menu 'K'.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;
constexpr int64_t kSecond = 1'000'000;

constexpr int64_t kTick = 60'000;  // the time of day moves in steps of about 55 ms

constexpr uint16_t kKeyG = 0x2267, kKeyShiftG = 0x2247, kKeyQ = 0x1071, kKeyX = 0x2D78;
constexpr uint16_t kKeyA = 0x1E61, kKeyShiftA = 0x1E41, kKeyB = 0x3062, kKeyZ = 0x2C7A;
constexpr uint16_t kKeySpace = 0x3920, kKeyOne = 0x0231, kKeyF1 = 0x3B00, kKeyF10 = 0x4400;

void InstallMenuModules(ProgramAssembly& p) {
  testing::InstallBasicModules(p);
  InstallWindowModule(p);
  InstallMenuModule(p);
}

// The study menu's window and items, as its script writes them.
constexpr const char* kStudyMenuLines[] = {
    "`114,2,72,10",
    "=A0,3,15,2",
    "NA2,2,a Study One        QZ1",
    "NA2,39,g Study Seven      QZ7",
    "NA3,2,b Study Two        QZ2",
    "NA3,39,h Study Eight      QZ8",
    "NA4,2,c Study Three      QZ3",
    "NA4,39,i Study Nine       QZ9",
    "NA5,2,d Study Four       QZ4",
    "NA5,39,j Study Ten        QZA",
    "NA6,2,e Study Five       QZ5",
    "NA6,39,q EXIT to Dos",
    "NA7,2,f Study Six        QZ6",
    "NA7,39,x EXIT to Dos",
};
constexpr const char* kStudyMenu = "KA2,2,37,6,2,,15,,";

struct MenuTest : TestRuntime {
  MenuTest() : TestRuntime(InstallMenuModules) {
    for (const char* line : kStudyMenuLines) Run(line);
  }
  std::vector<uint8_t> Page() const {
    const auto page = machine->ActivePage();
    return {page.begin(), page.end()};
  }
  uint16_t LargestFree() { return platform::Allocate(*machine, 0xFFFF).largest; }
  // Appends to `bars` the item numbers (1 to 12) whose first cell carries the bar's
  // attribute, as the screen shows them at `when`.
  void BarAt(int64_t when) {
    host.At(when, [this](pc::Machine&) {
      std::vector<int>& bar = bars.emplace_back();
      for (int item = 0; item < 12; ++item) {
        if (Attr(16 + item % 6, 4 + item / 6 * 37) == rt.var('J')) bar.push_back(item + 1);
      }
    });
  }
  std::vector<std::vector<int>> bars;
};

TEST(Menu, StudyMenuGeometryAndBar) {
  MenuTest t;
  const std::vector<uint8_t> before = t.Page();
  std::vector<uint8_t> during;
  t.host.At(kSecond, [&](pc::Machine& m) {
    const auto page = m.ActivePage();
    during.assign(page.begin(), page.end());
  });
  t.host.KeyAt(2 * kSecond, pc::kKeyEsc);
  t.Run(kStudyMenu);
  ASSERT_EQ(during.size(), before.size());
  // The bar: the first 22 cells of item 1, screen row 16 from column 4; only attributes.
  for (size_t i = 0; i < before.size(); i += 2) {
    const int row = static_cast<int>(i / 160), column = static_cast<int>(i / 2 % 80);
    const bool bar = row == 16 && column >= 4 && column < 26;
    EXPECT_EQ(during[i], before[i]);
    EXPECT_EQ(during[i + 1], bar ? t.rt.var('J') : before[i + 1]) << row << "," << column;
  }
  EXPECT_EQ(t.Page(), before);
  EXPECT_EQ(t.rt.var('A'), 0);
}

TEST(Menu, StoresItsArgumentsAsTheNextMenusDefaults) {
  MenuTest t;
  t.Type({pc::kKeyEsc});
  t.Run(kStudyMenu);
  EXPECT_EQ(t.rt.var('B'), 2);
  EXPECT_EQ(t.rt.draw_row, 2);
  EXPECT_EQ(t.rt.var('C'), 2);
  EXPECT_EQ(t.rt.current_width, 37);
  EXPECT_EQ(t.rt.draw_height, 6);
  EXPECT_EQ(t.rt.menu_columns, 2);
  EXPECT_EQ(t.rt.key_timeout, 0);
  EXPECT_EQ(t.rt.menu_bar_trim, 15);
  EXPECT_EQ(t.rt.menu_start_item, 0);
  EXPECT_EQ(t.rt.menu_option, 'A');
  // Relative forms count from the stored values; the column is centred again when empty:
  // two 37-cell columns are wider than the 72-column window, so it becomes 0.
  t.Type({pc::kKeyEsc});
  t.Run("KA+1,,+1,-1,*2,3,+2,+5");
  EXPECT_EQ(t.rt.var('B'), 3);
  EXPECT_EQ(t.rt.var('C'), 0);
  EXPECT_EQ(t.rt.current_width, 38);
  EXPECT_EQ(t.rt.draw_height, 9);  // from CurrentHeight, which the window set to 10
  EXPECT_EQ(t.rt.menu_columns, 4);
  EXPECT_EQ(t.rt.key_timeout, 3);
  EXPECT_EQ(t.rt.menu_bar_trim, 2);
  EXPECT_EQ(t.rt.menu_start_item, 5);
}

struct KeysCase {
  const char* line;
  std::vector<uint16_t> keys;
  uint16_t result;
};

TEST(Menu, KeysAndTheirResults) {
  const KeysCase cases[] = {
      {kStudyMenu, {kKeyG}, 7},
      {kStudyMenu, {kKeyShiftG}, 7},
      {kStudyMenu, {kKeyQ}, 11},
      {kStudyMenu, {kKeyX}, 12},
      {kStudyMenu, {pc::kKeyEsc}, 0},
      {kStudyMenu, {pc::kKeyEnter}, 1},
      {kStudyMenu, {pc::kKeyUp, pc::kKeyEnter}, 6},  // the keyboard wraps
      {kStudyMenu,
       {pc::kKeyDown, pc::kKeyDown, pc::kKeyDown, pc::kKeyDown, pc::kKeyDown, pc::kKeyDown,
        pc::kKeyEnter},
       1},
      {kStudyMenu, {pc::kKeyDown, pc::kKeyDown, pc::kKeyRight, pc::kKeyEnter}, 9},
      {kStudyMenu, {pc::kKeyDown, pc::kKeyDown, pc::kKeyRight, pc::kKeyRight, pc::kKeyEnter}, 3},
      {kStudyMenu, {pc::kKeyLeft, pc::kKeyEnter}, 7},
      {kStudyMenu, {pc::kKeyEnd, pc::kKeyEnter}, 12},
      {kStudyMenu, {pc::kKeyEnd, pc::kKeyHome, pc::kKeyEnter}, 1},
      {kStudyMenu, {pc::kKeyPgDn, kKeyZ, kKeySpace, kKeyOne, pc::kKeyDown, pc::kKeyEnter}, 2},
      {kStudyMenu, {kKeyF1, kKeyF10, pc::kKeyEnter}, 1},  // sub-letter A: ordinary keys
      {"KB2,2,37,6,2,,15,,", {kKeyF1}, 101},
      {"KB2,2,37,6,2,,15,,", {kKeyF10}, 110},
      {"KA2,2,37,6,2,,15,0", {pc::kKeyEnter}, 1},
      {"KA2,2,37,6,2,,15,200", {pc::kKeyEnter}, 12},
      {"KA2,2,37,6,2,,15,9", {pc::kKeyUp, pc::kKeyEnter}, 8},
  };
  for (const KeysCase& c : cases) {
    MenuTest t;
    t.Type(c.keys);
    t.Run(c.line);
    EXPECT_EQ(t.rt.var('A'), c.result) << c.line << " with " << c.keys.size() << " keys";
  }
}

TEST(Menu, StartsOnTheLastResultBroughtIntoRange) {
  MenuTest t;
  t.rt.var('A') = 28;  // Enter pressed during the pause before the menu
  t.Type({pc::kKeyEnter});
  t.Run(kStudyMenu);
  EXPECT_EQ(t.rt.var('A'), 12);
  EXPECT_EQ(t.rt.menu_start_item, 12);
  t.rt.var('A') = 3;
  t.Type({pc::kKeyEnter});
  t.Run(kStudyMenu);
  EXPECT_EQ(t.rt.var('A'), 3);
}

TEST(Menu, TheMouseDoesNotWrap) {
  MenuTest t;
  // Up on item 1, Down on item 6 (reached with the keyboard), Right on item 12: no move.
  t.host.At(kSecond, [](pc::Machine& m) { m.MouseMove(0, -30); });
  t.BarAt(2 * kSecond);
  t.host.KeyAt(3 * kSecond, pc::kKeyEnd);
  t.host.At(4 * kSecond, [](pc::Machine& m) { m.MouseMove(0, 30); });
  t.host.At(5 * kSecond, [](pc::Machine& m) { m.MouseMove(170, 0); });
  t.BarAt(6 * kSecond);
  t.host.At(7 * kSecond, [](pc::Machine& m) { m.MouseMove(-170, 0); });  // Left: to item 6
  t.host.At(8 * kSecond, [](pc::Machine& m) { m.MouseButton(false); });
  t.host.At(9 * kSecond, [](pc::Machine& m) { m.MouseButton(true); });
  t.Run(kStudyMenu);
  EXPECT_EQ(t.rt.var('A'), 6);
  ASSERT_EQ(t.bars.size(), 2u);
  EXPECT_EQ(t.bars[0], std::vector<int>{1});
  EXPECT_EQ(t.bars[1], std::vector<int>{12});
  // Items 37 wide: the sideways push is 8 * 20 units.
  EXPECT_EQ(t.rt.mouse_left_limit, 159);
  EXPECT_EQ(t.rt.mouse_right_limit, 479);
}

TEST(Menu, AButtonStillHeldDoesNotSelect) {
  MenuTest t;
  t.machine->MouseButton(true);
  t.rt.mouse_state = 0x81;
  t.host.KeyAt(kSecond, pc::kKeyDown);
  t.host.KeyAt(2 * kSecond, pc::kKeyEnter);
  t.Run(kStudyMenu);
  EXPECT_EQ(t.rt.var('A'), 2);
}

// The user's own pointer: a press on any cell of an item (its whole width, in either
// column) chooses it, after travel over the screen that moved nothing; a press elsewhere
// chooses the item under the bar, which the wheel moves one item a notch and keys move.
TEST(Menu, APressOfTheUsersPointerChoosesTheItemUnderIt) {
  struct Case {
    int row, column;
    std::vector<uint16_t> keys;  // typed first
    int wheel;                   // notches, a second before the press
    uint16_t chosen;
  };
  const Case cases[] = {
      {18, 10, {}, 0, 3},
      {18, 45, {}, 0, 9},
      {16, 4, {}, 0, 1},
      {21, 77, {}, 0, 12},
      {21, 40, {}, 0, 6},
      {16, 41, {}, 0, 7},
      {21, 78, {}, 0, 1},
      {15, 10, {}, 0, 1},
      {22, 10, {pc::kKeyDown}, 0, 2},
      {16, 3, {}, 2, 3},
      {0, 0, {pc::kKeyEnd}, -1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    pc::MachineConfig config;
    config.pointer = pc::PointerKind::kUsers;
    TestRuntime t(InstallMenuModules, "QUIT\n", std::move(config));
    for (const char* line : kStudyMenuLines) t.Run(line);
    t.Type(c.keys);
    t.host.At(kSecond, [&c](pc::Machine& m) {
      m.MousePlace(0, 0);
      m.MouseMove(600, 190);
      m.MousePlace(639, 199);
      m.MouseWheel(c.wheel);
    });
    t.host.At(2 * kSecond, [&c](pc::Machine& m) {
      m.MousePlace(c.column * 8, c.row * 8);
      m.MouseButton(true);
      m.MouseButton(false);
    });
    t.Run(kStudyMenu);
    EXPECT_EQ(t.rt.var('A'), c.chosen);
  }
}

TEST(Menu, WithoutAMouseTheLimitsStay) {
  pc::MachineConfig c;
  c.mouse = false;
  TestRuntime t(InstallMenuModules, "QUIT\n", std::move(c));
  for (const char* line : kStudyMenuLines) t.Run(line);
  t.machine->PushKey(kKeyG);
  t.Run(kStudyMenu);
  EXPECT_EQ(t.rt.var('A'), 7);
  EXPECT_EQ(t.rt.mouse_left_limit, 220);
  EXPECT_EQ(t.rt.mouse_right_limit, 380);
  EXPECT_EQ(t.rt.mouse_state, 0);
}

TEST(Menu, TimeOutEndsWithZeroAndEveryKeyRestartsIt) {
  MenuTest t;
  t.Run("KA2,2,37,6,2,5,15,,");
  EXPECT_EQ(t.rt.var('A'), 0);
  EXPECT_NEAR(static_cast<double>(t.host.now), 5.0 * kSecond, kTick);
  const int64_t start = t.host.now;
  t.host.KeyAt(start + 3 * kSecond, pc::kKeyDown);
  t.Run("KA2,2,37,6,2,5,15,,");
  EXPECT_EQ(t.rt.var('A'), 0);
  EXPECT_NEAR(static_cast<double>(t.host.now - start), 8.0 * kSecond, kTick);
}

// Three items in one column, two of them starting with 'a' (one in lower case).
struct SearchCase {
  const char* line;
  std::vector<uint16_t> keys;
  uint16_t result;
};

TEST(Menu, CharacterSearchWithSeveralMatches) {
  const SearchCase cases[] = {
      {"KA0,0,10,3,1", {kKeyA, pc::kKeyEnter}, 3},  // the next match after the current item
      {"KA0,0,10,3,1", {kKeyShiftA, kKeyShiftA, pc::kKeyEnter}, 1},  // and round again
      {"KA0,0,10,3,1", {kKeyB}, 2},      // a single match selects at once
      {"KA0,0,10,3,1,,,2", {kKeyB}, 2},  // the current item is visited last
      {"KA0,0,10,3,1,,,3", {kKeyA, pc::kKeyEnter}, 1},
  };
  for (const SearchCase& c : cases) {
    TestRuntime t(InstallMenuModules);
    t.Run("NA0,0,  apple");
    t.Run("NA1,0,Banana");
    t.Run("NA2,0, Avocado");
    t.Type(c.keys);
    t.Run(c.line);
    EXPECT_EQ(t.rt.var('A'), c.result) << c.line;
  }
}

TEST(Menu, CentresInTheWindowAndTrimsTheBar) {
  TestRuntime t(InstallMenuModules);
  std::vector<uint8_t> attrs;
  t.host.At(kSecond, [&](pc::Machine&) {
    for (int c = 0; c < 80; ++c) attrs.push_back(t.Attr(3, c));
  });
  t.host.KeyAt(2 * kSecond, pc::kKeyEsc);
  t.Run("KA3,,10,2,2,,99");  // a trim of 99 leaves one cell of bar
  EXPECT_EQ(t.rt.var('C'), 30);
  EXPECT_EQ(t.rt.menu_bar_trim, 9);
  ASSERT_EQ(attrs.size(), 80u);
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(attrs[static_cast<size_t>(c)] == t.rt.var('J'), c == 30) << c;
  }
}

TEST(Menu, AMenuPastTheScreenIsClipped) {
  struct Case {
    const char* line;
    std::vector<uint16_t> keys;
    uint16_t result;
  };
  const Case cases[] = {
      {"KA20,70,30,10,3", {pc::kKeyEnd, pc::kKeyEnter}, 5},  // 5 rows, 1 column of 10 cells
      {"KA20,70,30,10,3", {pc::kKeyRight, pc::kKeyUp, pc::kKeyEnter}, 5},
      {"KA0,0,1,25,80", {pc::kKeyEnd, pc::kKeyEnter}, 250},  // at most 255 items
      {"KA0,0,0,0,0", {pc::kKeyEnter}, 1},                   // width and columns of 0 count as 1
      {"KA30,0", {}, 0},                                     // off the screen: ends at once
      {"KA0,85", {}, 0},
  };
  for (const Case& c : cases) {
    TestRuntime t(InstallMenuModules);
    t.Run("=B");
    const auto page = t.machine->ActivePage();
    const std::vector<uint8_t> before(page.begin(), page.end());
    t.Type(c.keys);
    t.Run(c.line);
    EXPECT_EQ(t.rt.var('A'), c.result) << c.line;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), page.begin())) << c.line;
  }
}

TEST(Menu, GivesItsScreenCopyBack) {
  MenuTest t;
  const uint16_t largest = t.LargestFree();
  t.Type({pc::kKeyDown, kKeyQ});
  t.Run(kStudyMenu);
  EXPECT_EQ(t.LargestFree(), largest);
}

TEST(Menu, NoMemoryForTheScreenCopyEndsTheProgram) {
  MenuTest t;
  t.host.redirect_stdout = true;
  for (uint16_t largest = t.LargestFree(); largest >= 250; largest = t.LargestFree()) {
    ASSERT_TRUE(platform::Allocate(*t.machine, static_cast<uint16_t>(largest - 100)).ok);
  }
  t.rt.var('A') = 4;
  try {
    t.Run(kStudyMenu);
    FAIL() << "the program should have ended";
  } catch (const pc::ProgramEnded& end) {
    EXPECT_EQ(end.code, 4);
  }
  EXPECT_NE(t.Stdout().find("Out of memory - task abandoned"), std::string::npos);
}

}  // namespace
}  // namespace rt
