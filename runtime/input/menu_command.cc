#include "runtime/input/menu_command.h"

#include <algorithm>
#include <optional>
#include <span>

#include "pc/keyboard.h"
#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/mouse.h"
#include "runtime/core/platform.h"
#include "runtime/core/text_screen.h"

namespace rt {
namespace {

constexpr uint16_t kScreenCopyParagraphs = pc::kPageBytes / 16;  // 250
constexpr uint16_t kMouseUnitsPerWidthCell = 8;
constexpr int kMouseWidthCap = 20;
// ResultCode and MenuStartItem hold item numbers in 8 bits.
constexpr int kMaxItems = 255;

constexpr uint8_t kFunctionKeyResult = 0x2A;  // F1 gives 3Bh + 2Ah = 101
constexpr uint8_t kFirstSearchChar = '0';
constexpr uint8_t kLastSearchChar = 'z';

// Items are numbered down the columns: item index i (0-based) lies in column i / rows and
// row i % rows; its first cell is at screen row top + row, column left + column * width.
struct MenuGrid {
  int top = 0, left = 0;
  int rows = 1, columns = 1;
  int width = 1;  // cells of an item
  int bar = 1;    // cells of an item the bar covers
  int Count() const { return rows * columns; }
  int Row(int item) const { return top + item % rows; }
  int Column(int item, int cell) const { return left + item / rows * width + cell; }
};

enum class Outcome { kGoOn, kSelect, kFinish };

// Step 1: arguments 1 to 8, stored as the next menu's defaults.
void ReadMenuArguments(RuntimeState& rt) {
  rt.menu_option = ReadSubLetter(rt);
  ReadPosition(rt);
  ReadSize(rt);
  rt.draw_height = std::max<uint16_t>(rt.draw_height, 1);
  rt.menu_columns = Low(ReadArgument(rt, rt.menu_columns, 1).value);
  rt.key_timeout = Low(ReadArgument(rt, 0, 0).value);
  const uint8_t width = std::max<uint8_t>(rt.current_width, 1);
  const uint8_t trim = Low(ReadArgument(rt, 0, 0).value);
  rt.menu_bar_trim = std::min<uint8_t>(trim, static_cast<uint8_t>(width - 1));
  rt.menu_start_item = Low(ReadArgument(rt, rt.menu_start_item, Low(rt.var('A'))).value);
}

// Step 2: a wider item needs a longer sideways push before the bar changes column. The
// user's own pointer is not pushed, and stays where the user has it.
void PrepareMouse(RuntimeState& rt, int width) {
  if (rt.mouse_state == kNoMouse) return;
  const auto m = static_cast<uint16_t>(kMouseUnitsPerWidthCell * std::min(width, kMouseWidthCap));
  rt.mouse_left_limit = static_cast<uint16_t>(kMouseCentreX - m);
  rt.mouse_right_limit = static_cast<uint16_t>(kMouseCentreX + m);
  if (!rt.users_pointer) platform::MouseMoveTo(*rt.pc, kMouseCentreX, kMouseCentreY);
  rt.mouse_state = kMouseHeld;  // a button still held from an earlier click does not select
}

// Steps 3 and 4, and the screen's limits: a width or column count of 0 counts as 1; rows,
// columns and cells past the screen's right or bottom edge are dropped, and so are columns
// beyond 255 items; nothing when the first cell lies off the screen.
std::optional<MenuGrid> PlaceMenu(RuntimeState& rt, int width, int columns) {
  if (Low(rt.var('C')) == kCentred) {
    const int spare = rt.window_width - width * columns;
    rt.var('C') = static_cast<uint16_t>(spare > 0 ? spare / 2 : 0);
  }
  MenuGrid g;
  g.top = rt.window_top + rt.draw_row;
  g.left = rt.window_left + Low(rt.var('C'));
  if (g.top >= pc::kScreenRows || g.left >= pc::kScreenColumns) return std::nullopt;
  g.rows = std::min<int>(rt.draw_height, pc::kScreenRows - g.top);
  g.width = std::min(width, pc::kScreenColumns - g.left);
  g.columns = std::clamp(columns, 1, (pc::kScreenColumns - g.left) / g.width);
  g.columns = std::min(g.columns, kMaxItems / g.rows);
  g.bar = std::min(width - rt.menu_bar_trim, g.width);
  return g;
}

// Step 5: the start item, brought into range; the 0-based index of the current item.
int StartItem(RuntimeState& rt, const MenuGrid& g) {
  if (rt.menu_start_item >= g.Count()) rt.menu_start_item = static_cast<uint8_t>(g.Count());
  return std::max<int>(rt.menu_start_item, 1) - 1;
}

// Step 7: the screen as it was, with the bar's attributes on the current item.
void ShowBar(RuntimeState& rt, const MenuGrid& g, std::span<const uint8_t> copy, int item) {
  const TextScreen screen = ScreenView(rt);
  std::copy(copy.begin(), copy.end(), screen.Page().begin());
  for (int cell = 0; cell < g.bar; ++cell) {
    screen.Attribute(g.Row(item), g.Column(item, cell)) = Low(rt.var('J'));
  }
}

// One place along an axis of `size` places: past either end the keyboard wraps round and
// the mouse stays.
int Step(int at, int delta, int size, bool from_mouse) {
  const int to = at + delta;
  if (to >= 0 && to < size) return to;
  return from_mouse ? at : (to + size) % size;
}

int Move(const MenuGrid& g, int item, uint8_t scan, bool from_mouse) {
  int column = item / g.rows;
  int row = item % g.rows;
  switch (scan) {
    case pc::kScanUp:
      row = Step(row, -1, g.rows, from_mouse);
      break;
    case pc::kScanDown:
      row = Step(row, 1, g.rows, from_mouse);
      break;
    case pc::kScanLeft:
      column = Step(column, -1, g.columns, from_mouse);
      break;
    case pc::kScanRight:
      column = Step(column, 1, g.columns, from_mouse);
      break;
    case pc::kScanHome:
      return 0;
    case pc::kScanEnd:
      return g.Count() - 1;
    default:
      break;
  }
  return column * g.rows + row;
}

// The item's key: its first non-blank character on the screen; none for an item of blanks.
std::optional<uint8_t> ItemKey(RuntimeState& rt, const MenuGrid& g, int item) {
  const TextScreen screen = ScreenView(rt);
  for (int cell = 0; cell < g.width; ++cell) {
    const uint8_t c = screen.Character(g.Row(item), g.Column(item, cell));
    if (c != ' ') return c;
  }
  return std::nullopt;
}

// The item one of whose cells is at (row, column) on the screen, if any.
std::optional<int> ItemAt(const MenuGrid& g, int row, int column) {
  const int down = row - g.top, across = column - g.left;
  if (down < 0 || down >= g.rows || across < 0 || across >= g.columns * g.width) {
    return std::nullopt;
  }
  return across / g.width * g.rows + down;
}

// Steps 9 and 10: the first matching item after the current one becomes current; selects
// when it is the only one.
Outcome Search(RuntimeState& rt, const MenuGrid& g, int& current, uint8_t k) {
  int first = -1;
  int matches = 0;
  for (int i = 1; i <= g.Count(); ++i) {
    const int item = (current + i) % g.Count();
    const std::optional<uint8_t> c = ItemKey(rt, g, item);
    if (!c || (*c != k && (*c & 0xDF) != k)) continue;
    if (first < 0) first = item;
    ++matches;
  }
  if (first >= 0) current = first;
  return matches == 1 ? Outcome::kSelect : Outcome::kGoOn;
}

// Step 8: the first rule that fits the key.
Outcome ActOnKey(RuntimeState& rt, const MenuGrid& g, int& current, const KeyResult& key) {
  const auto scan = static_cast<uint8_t>(key.code >> 8);
  const auto character = static_cast<uint8_t>(key.code);
  if (key.timed_out || scan == pc::kScanEsc) {
    rt.var('A') = 0;
    return Outcome::kFinish;
  }
  if (character == pc::kCharEnter) {
    // A press of the user's own pointer on an item chooses that item; elsewhere, the one
    // under the bar, as Enter does.
    if (rt.users_pointer && rt.key_from_mouse != 0) {
      current = ItemAt(g, rt.press_row, rt.press_column).value_or(current);
    }
    return Outcome::kSelect;
  }
  if (rt.menu_option != kMenuNoFunctionKeys && scan >= pc::kScanF1 && scan <= pc::kScanF10) {
    rt.var('A') = static_cast<uint8_t>(scan + kFunctionKeyResult);
    return Outcome::kFinish;
  }
  if (character == 0) {
    current = Move(g, current, scan, rt.key_from_mouse != 0);
    return Outcome::kGoOn;
  }
  const uint8_t k = UpperCase(character);
  if (character < kFirstSearchChar || k > kLastSearchChar) return Outcome::kGoOn;
  return Search(rt, g, current, k);
}

// Steps 6 to 12 over a placed grid.
void RunMenu(RuntimeState& rt, const MenuGrid& g) {
  int current = StartItem(rt, g);
  const uint16_t segment = AllocateBlock(rt, kScreenCopyParagraphs);
  const std::span<uint8_t> copy = rt.pc->Bytes(pc::Machine::Linear(segment, 0), pc::kPageBytes);
  const std::span<uint8_t> screen = Screen(rt);
  std::copy(screen.begin(), screen.end(), copy.begin());
  Outcome outcome = Outcome::kGoOn;
  while (outcome == Outcome::kGoOn) {
    ShowBar(rt, g, copy, current);
    outcome = ActOnKey(rt, g, current, rt.services.key_input(rt));
  }
  if (outcome == Outcome::kSelect) rt.var('A') = static_cast<uint16_t>(current + 1);
  std::copy(copy.begin(), copy.end(), screen.begin());
  FreeBlock(rt, segment);
}

}  // namespace

void MenuCommand(RuntimeState& rt) {
  ReadMenuArguments(rt);
  const int width = std::max<int>(rt.current_width, 1);
  PrepareMouse(rt, width);
  const std::optional<MenuGrid> grid = PlaceMenu(rt, width, std::max<int>(rt.menu_columns, 1));
  if (!grid) {
    rt.var('A') = 0;
    return;
  }
  RunMenu(rt, *grid);
}

void InstallMenuModule(ProgramAssembly& p) { p.commands.Set('K', MenuCommand); }

}  // namespace rt
