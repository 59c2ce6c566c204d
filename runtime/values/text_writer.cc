// WriteText: direct stores into the text page, one cell per character, in one of its ways
// of drawing (plain, typed, colour codes, merge, recolour, banner half cells).
#include <algorithm>
#include <string>

#include "pc/memory_map.h"
#include "runtime/core/core.h"
#include "runtime/core/platform.h"
#include "runtime/core/text_screen.h"
#include "runtime/values/text.h"
#include "runtime/values/text_services.h"

namespace rt {
namespace {

constexpr uint8_t kSpace = 0x20;
size_t TextLength(std::span<const uint8_t> text) {
  return static_cast<size_t>(std::find(text.begin(), text.end(), 0) - text.begin());
}

// The column to draw at; a centred text stores the column it gets in variable C.
uint8_t PlaceColumn(RuntimeState& rt, size_t length) {
  const uint8_t column = Low(rt.var('C'));
  if (column != kCentred) return column;
  const size_t shown = std::min<size_t>(length, rt.window_width);
  const uint8_t centred = Low((rt.window_width - shown) / 2);
  rt.var('C') = centred;
  return centred;
}

// The speaker clicks once, then the writer waits for the next BIOS timer tick. The PC
// waits in the DOS idle call between polls; nothing spins.
void ClickAndWait(RuntimeState& rt) {
  platform::ToggleSpeaker(*rt.pc);
  const uint8_t start = Low(platform::TickCountLow(*rt.pc));
  while (Low(platform::TickCountLow(*rt.pc)) == start) platform::DosIdle(*rt.pc);
}

void ApplyColourCode(const RuntimeState& rt, uint8_t c, uint8_t& attribute) {
  if (c == '1') attribute = Low(rt.var('I'));
  if (c == '2') attribute = Low(rt.var('J'));
}

bool SelectorTakes(uint8_t selector, uint8_t c) {
  switch (selector) {
    case kRecolourUpper:
      return c >= 'A' && c <= 'Z';
    case kRecolourLower:
      return c >= 'a' && c <= 'z';
    case kRecolourDigits:
      return c >= '0' && c <= '9';
    case kRecolourPrintable:
      return c >= 0x21;
    default:
      return false;  // selectors above 6 recolour nothing
  }
}

// Recolours one cell by the selector. Returns false where the selector stops the text:
// selector 1 at the cell it recolours, selector 2 at the space behind its run; variable E
// is then the column of that cell.
bool RecolourCell(const RuntimeState& rt, bool& in_run, uint8_t character, uint8_t& attribute) {
  const uint8_t attr = Low(rt.var('I'));
  const bool blank = character == kSpace;
  switch (rt.recolour_selector) {
    case kRecolourEvery:
      attribute = attr;
      return true;
    case kRecolourFirst:
      if (!blank) attribute = attr;
      return blank;
    case kRecolourWord:
      if (blank) return !in_run;
      in_run = true;
      attribute = attr;
      return true;
    default:
      if (SelectorTakes(rt.recolour_selector, character)) attribute = attr;
      return true;
  }
}

void StoreCell(const RuntimeState& rt, uint8_t c, uint8_t& character, uint8_t& attribute) {
  const Cell cell = rt.text_mode == 0 ? TranslateBannerCode(rt, c) : Cell{c, Low(rt.var('I'))};
  character = cell.character;
  attribute = cell.attribute;
}

// Draws `text` into `page`, the cells from the first one on. Returns the number of
// characters taken: all of them, or as many as precede the cell where a recolour selector
// stopped.
size_t DrawCells(RuntimeState& rt, std::span<const uint8_t> text, std::span<uint8_t> page) {
  bool in_run = false;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t& character = CharacterAt(page, i);
    uint8_t& attribute = AttributeAt(page, i);
    const uint8_t c = text[i] == kPercentStandIn ? uint8_t{'%'} : text[i];
    if (rt.text_mode == kTextColourCodes) {
      ApplyColourCode(rt, c, attribute);
    } else if (rt.recolour_mode != 0) {
      if (!RecolourCell(rt, in_run, character, attribute)) return i;
    } else {
      StoreCell(rt, c, character, attribute);
    }
    if (rt.text_mode == kTextTyped) ClickAndWait(rt);
  }
  return text.size();
}

void DrawMerged(const RuntimeState& rt, std::span<const uint8_t> text, std::span<uint8_t> page) {
  const LineCodes codes(
      rt.services.line_code_table != nullptr ? rt.services.line_code_table : kLineCodeTable.data(),
      kLineCharacterCount);
  for (size_t i = 0; i < text.size(); ++i) {
    CharacterAt(page, i) = MergeLineCharacter(codes, text[i], CharacterAt(page, i));
  }
}

// The cells of the page that `count` characters from screen row `row`, column `column`
// cover, cut at the screen's edge so that an odd window can never reach outside the page.
std::span<uint8_t> CellsAt(RuntimeState& rt, unsigned row, unsigned column, size_t count) {
  return ScreenView(rt).RowCells(static_cast<int>(row), static_cast<int>(column), count);
}

std::string WindowName(const RuntimeState& rt) {
  const std::string size =
      std::to_string(rt.window_width) + " × " + std::to_string(rt.window_height);
  if (rt.window_left == 0 && rt.window_top == 0 && rt.window_width == pc::kScreenColumns &&
      rt.window_height == pc::kScreenRows) {
    return "the " + size + " page";
  }
  return "the " + size + " window at row " + std::to_string(rt.window_top) + ", column " +
         std::to_string(rt.window_left);
}

uint32_t TextColumn(const RuntimeState& rt) { return ExpandedColumn(rt, rt.text_source.data()); }

// Blanks cut off at the edge are not worth a word.
void WarnCut(const RuntimeState& rt, std::span<const uint8_t> text, size_t shown) {
  const auto cut = text.subspan(shown);
  if (std::all_of(cut.begin(), cut.end(), [](uint8_t c) { return c == ' '; })) return;
  const std::string count =
      std::to_string(cut.size()) + (cut.size() == 1 ? " character is" : " characters are");
  Warn(rt, TextColumn(rt),
       "the text runs past the right edge of " + WindowName(rt) + ": " + count + " cut");
}

}  // namespace

void WarnRowBelow(const RuntimeState& rt, uint32_t column) {
  Warn(rt, column,
       "row " + std::to_string(rt.draw_row) + " is below " + WindowName(rt) +
           ": the text draws nothing");
}

void WarnColumnPast(const RuntimeState& rt, uint32_t column) {
  Warn(rt, column,
       "column " + std::to_string(Low(rt.var('C'))) + " is past the right edge of " +
           WindowName(rt) + ": the text draws nothing");
}

uint8_t MergeLineCharacter(LineCodes codes, uint8_t drawn, uint8_t existing) {
  if (!IsLineCharacter(drawn)) return existing;
  if (!IsLineCharacter(existing)) return drawn;
  const uint8_t code_drawn = codes[drawn - kFirstLineCharacter];
  const uint8_t code_existing = codes[existing - kFirstLineCharacter];
  const uint8_t joined = code_drawn | code_existing;
  const auto found = std::find(codes.begin(), codes.end(), joined);
  if (found != codes.end())
    return Low(kFirstLineCharacter + static_cast<size_t>(found - codes.begin()));
  return code_drawn > code_existing ? drawn : existing;
}

void WriteText(RuntimeState& rt) {
  if (rt.draw_row >= rt.window_height) {
    if (rt.warnings != nullptr) WarnRowBelow(rt, TextColumn(rt));
    return;
  }
  const auto text = rt.text_source.first(TextLength(rt.text_source));
  const uint8_t column = PlaceColumn(rt, text.size());
  const size_t room = column < rt.window_width ? rt.window_width - column : 0;
  rt.var('D') = rt.draw_row;
  const auto cells = CellsAt(rt, rt.window_top + rt.draw_row, rt.window_left + column,
                             std::min(text.size(), room));
  const auto shown = text.first(cells.size() / 2);
  size_t taken = shown.size();
  if ((rt.merge_lines & kMergeLinesBit) != 0) {
    DrawMerged(rt, shown, cells);
  } else {
    taken = DrawCells(rt, shown, cells);
  }
  rt.var('E') = static_cast<uint16_t>(column + taken);
  if (rt.warnings != nullptr && shown.size() < text.size()) WarnCut(rt, text, shown.size());
}

}  // namespace rt
