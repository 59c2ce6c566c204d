// The text command 'N' and the assembly of the text module.
#include <algorithm>
#include <span>

#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/text_screen.h"
#include "runtime/values/text.h"
#include "runtime/values/text_services.h"

namespace rt {
namespace {

// Whether the text holds anything but blanks (blanks that draw nothing are not worth a
// word).
bool Visible(std::span<const uint8_t> text) {
  return std::any_of(text.begin(), text.end(), [](uint8_t c) { return c != ' '; });
}

// "N" + sub-letter + row "," column "," text. A line that ends right after the 'N' has
// no way of drawing and no text: it does nothing, and the position stays as it was. A
// warning about the position points at the argument that is outside the window.
void TextCommand(RuntimeState& rt) {
  const uint8_t mode = ReadSubLetter(rt);
  if (mode == 0) return;
  rt.text_mode = mode;
  const uint32_t row_at = SkipSpaces(rt, rt.arg_cursor);
  uint32_t column_at = 0;
  ReadPosition(rt, &column_at);
  ReadTextArgument(rt);
  const std::span<const uint8_t> line(rt.line);
  const auto text = line.subspan(rt.arg_cursor);
  rt.text_source =
      text.first(static_cast<size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));
  if (rt.warnings != nullptr) {
    // WriteText draws nothing then: below the window it does nothing at all; past its edge
    // it sets D and E as for an empty text, which it is given so as not to warn again.
    if (rt.draw_row >= rt.window_height) return WarnRowBelow(rt, row_at + 1);
    const uint8_t column = Low(rt.var('C'));
    if (column != kCentred && column >= rt.window_width && Visible(rt.text_source)) {
      WarnColumnPast(rt, column_at + 1);
      rt.text_source = rt.text_source.first(0);
    }
  }
  WriteText(rt);
}
}  // namespace

void InstallTextModule(ProgramAssembly& p) {
  p.commands.Set('N', TextCommand);
  p.services.text_writer = WriteText;
  p.services.text_argument_reader = ReadTextArgument;
  p.services.line_code_table = kLineCodeTable.data();
}

}  // namespace rt
