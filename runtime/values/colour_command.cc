#include "runtime/values/colour_command.h"

#include <algorithm>

#include "pc/memory_map.h"
#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/core/text_screen.h"

namespace rt {
namespace {

constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kClearAttribute = 0x07;  // light grey on black

constexpr uint8_t Foreground(uint8_t attribute) { return attribute & 0x0F; }
constexpr uint8_t Background(uint8_t attribute) { return Low(attribute >> 4); }
constexpr uint8_t WithForeground(uint8_t attribute, uint16_t colour) {
  return Low((attribute & 0xF0) | (colour & 0x0F));
}
constexpr uint8_t WithBackground(uint8_t attribute, uint16_t colour) {
  return Low((attribute & 0x0F) | ((colour & 0x0F) << 4));
}

// Sub-letters A and C: foreground, background, highlight background, border; an absent
// argument leaves its colour alone. The border is read only on a colour display.
void SetColours(RuntimeState& rt) {
  uint8_t i = Low(rt.var('I'));
  uint8_t j = Low(rt.var('J'));
  const Argument fore = ReadArgument(rt, Foreground(i), Foreground(i));
  if (fore.given) i = WithForeground(i, fore.value);
  const Argument back = ReadArgument(rt, Background(i), Background(i));
  if (back.given) i = WithBackground(i, back.value);
  const Argument highlight = ReadArgument(rt, Background(j), Background(j));
  if (highlight.given) j = WithBackground(j, highlight.value);
  rt.var('I') = i;
  rt.var('J') = j;
  if (rt.screen_segment == pc::kMonoTextSegment) return;
  const Argument border = ReadArgument(rt, 0, 0);
  if (border.given) platform::SetBorder(*rt.pc, Low(border.value & 0x0F));
}

// Any other sub-letter: the whole of variable J, stored also from absent arguments. Its
// foreground counts from the text attribute's foreground, its background from J's own.
void SetSecondAttribute(RuntimeState& rt) {
  const uint8_t i = Low(rt.var('I'));
  const uint8_t old_j = Low(rt.var('J'));
  const Argument fore = ReadArgument(rt, Foreground(i), Foreground(i));
  const Argument back = ReadArgument(rt, Background(old_j), Background(old_j));
  rt.var('J') = WithBackground(WithForeground(0, fore.value), back.value);
}

void ClearScreen(RuntimeState& rt) {
  auto page = Screen(rt);
  for (size_t i = 0; i < page.size() / pc::kCellBytes; ++i) {
    CharacterAt(page, i) = kSpace;
    AttributeAt(page, i) = kClearAttribute;
  }
  platform::SetCursor(*rt.pc, rt.video_page, 0, 0);
}

// Spaces in variable I over the current window, row by row from WindowOrigin. Rows and
// cells that an odd window would put outside the screen are left out.
void FillWindow(RuntimeState& rt) {
  auto page = Screen(rt);
  const uint8_t attribute = Low(rt.var('I'));
  const unsigned first_column = (rt.window_origin / unsigned{pc::kCellBytes}) % pc::kScreenColumns;
  const size_t width = std::min<unsigned>(rt.window_width, pc::kScreenColumns - first_column);
  for (int row = 0; row < rt.window_height; ++row) {
    const size_t start = rt.window_origin + pc::CellOffset(row, 0);
    if (start + width * pc::kCellBytes > page.size()) break;
    const std::span<uint8_t> cells = page.subspan(start, width * pc::kCellBytes);
    for (size_t i = 0; i < width; ++i) {
      CharacterAt(cells, i) = kSpace;
      AttributeAt(cells, i) = attribute;
    }
  }
}

void ColourCommand(RuntimeState& rt) {
  switch (ReadSubLetter(rt)) {
    case kColourSet:
      SetColours(rt);
      return;
    case kColourClearScreen:
      ClearScreen(rt);
      return;
    case kColourFillWindow:
      SetColours(rt);
      FillWindow(rt);
      return;
    default:  // a line that ends right after the '=' also sets J, from the defaults
      SetSecondAttribute(rt);
      return;
  }
}

}  // namespace

void InstallColourModule(ProgramAssembly& p) { p.commands.Set('=', ColourCommand); }

}  // namespace rt
