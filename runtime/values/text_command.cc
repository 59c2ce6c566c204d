// The text command 'N' and the assembly of the text module.
#include <algorithm>
#include <span>

#include "runtime/core/modules.h"
#include "runtime/core/arguments.h"
#include "runtime/values/text.h"
#include "runtime/values/text_services.h"

namespace rt {
namespace {

// "N" + sub-letter + row "," column "," text. A line that ends right after the 'N' has
// no way of drawing and no text: it does nothing, and the position stays as it was.
void TextCommand(RuntimeState& rt) {
  const uint8_t mode = ReadSubLetter(rt);
  if (mode == 0) return;
  rt.text_mode = mode;
  ReadPosition(rt);
  ReadTextArgument(rt);
  const std::span<const uint8_t> line(rt.line);
  const auto text = line.subspan(rt.arg_cursor);
  rt.text_source =
      text.first(static_cast<size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));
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
