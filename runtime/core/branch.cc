#include "runtime/core/branch.h"

#include <algorithm>

#include "runtime/core/core.h"
#include "runtime/core/modules.h"

namespace rt {
namespace {

using Text = std::span<const uint8_t>;

// A label name or branch argument: every byte up to the first one below 20h.
Text NameAt(Text text) {
  const auto end = std::find_if(text.begin(), text.end(), [](uint8_t c) { return c < 0x20; });
  return text.first(static_cast<size_t>(end - text.begin()));
}

Text DefaultLabelName(const RuntimeState& rt) {
  if (rt.default_label >= rt.image.size()) return {};
  return NameAt(rt.image.subspan(rt.default_label));
}

// The column of the name is that of the expanded line, behind the sub-letter.
void WarnMissing(const RuntimeState& rt, Text name) {
  const std::string what = "no label \"" + ShownText(name) + "\"";
  const Text fallback = DefaultLabelName(rt);
  if (rt.default_label == 0) {
    Warn(rt, 3, what + ": the program ends");
  } else if (!FindLabel(rt, fallback)) {
    Warn(rt, 3, what + " and no default label \"" + ShownText(fallback) + "\": the program ends");
  } else {
    Warn(rt, 3, what + ": going to the default label \"" + ShownText(fallback) + "\"");
  }
}

// Jumps to the label, or to the default label when it is missing; ends the program when
// that is missing too or there is none.
void GoToLabel(RuntimeState& rt, Text name) {
  auto target = FindLabel(rt, name);
  if (!target && rt.warnings != nullptr) WarnMissing(rt, name);
  if (!target && rt.default_label != 0) target = FindLabel(rt, DefaultLabelName(rt));
  if (!target) ExitProgram(rt);
  rt.current_line = *target;
}

void Call(RuntimeState& rt, Text name) {
  rt.return_stack.push_back(rt.current_line);
  rt.var('L') = static_cast<uint16_t>(rt.return_stack.size());
  GoToLabel(rt, name);
}

// The default label's name is read from the stored line, so '%' forms in it stay as written.
void SetDefaultLabel(RuntimeState& rt) {
  uint32_t pos = rt.current_line;
  for (int i = 0; i < 2 && pos < rt.image.size() && rt.image[pos] != 0; ++i) ++pos;
  rt.default_label = pos;
}

void Return(RuntimeState& rt, uint8_t after_d) {
  if (rt.return_stack.empty()) FatalMessage(rt, kStrayReturnMessage);
  const uint32_t caller = rt.return_stack.back();
  rt.return_stack.pop_back();
  rt.var('L') = static_cast<uint16_t>(rt.return_stack.size());
  if (after_d != kBranchDrop) rt.current_line = caller;
}

}  // namespace

// Once the label line has ended, no argument byte can match, not even a space: with bit 5
// cleared a space would equal the NUL, and the comparison would run on into the next line.
bool LabelMatches(Text label, Text name) {
  for (size_t i = 0;; ++i) {
    const uint8_t label_byte = i < label.size() ? label[i] : 0;
    if (i == name.size()) return label_byte <= 0x20;
    if (i == label.size()) return false;
    if ((label_byte & kLabelCaseMask) != (name[i] & kLabelCaseMask)) return false;
  }
}

std::optional<uint32_t> FindLabel(const RuntimeState& rt, Text name) {
  const size_t end = std::min<size_t>(rt.services.script_end, rt.image.size());
  size_t pos = rt.services.script_start;
  while (pos < end) {
    const Text line = UpToNul(rt.image.subspan(pos, end - pos));
    if (!line.empty() && line[0] == ':' && LabelMatches(line.subspan(1), name)) {
      return static_cast<uint32_t>(pos + 1);
    }
    pos += line.size() + 1;
  }
  return std::nullopt;
}

void BranchCommand(RuntimeState& rt) {
  const uint8_t sub = LineAt(rt, rt.arg_cursor);
  if (sub == 0 || kBranchSubLetters.find(static_cast<char>(sub)) == std::string_view::npos) return;
  const Text argument = NameAt(Text(rt.line).subspan(rt.arg_cursor + 1));
  switch (sub) {
    case kBranchJump:
      GoToLabel(rt, argument);
      break;
    case kBranchCall:
      Call(rt, argument);
      break;
    case kBranchDefault:
      SetDefaultLabel(rt);
      break;
    case kBranchReturn:
      Return(rt, LineAt(rt, rt.arg_cursor + 1));
      break;
    default:
      break;
  }
}

void InstallBranchModule(ProgramAssembly& p) { p.commands.Set('B', BranchCommand); }

}  // namespace rt
