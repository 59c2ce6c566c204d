#include "tools/check/check_model.h"

#include <algorithm>

#include "pc/cp437.h"
#include "runtime/core/arguments.h"
#include "runtime/core/branch.h"
#include "runtime/core/core.h"

namespace check {

Script::Script(Text image) {
  search_.image = image;
  search_.services.script_start =
      static_cast<uint32_t>(std::min(image.size(), rt::kScriptMarkerSize));
  search_.services.script_end = static_cast<uint32_t>(image.size());
  size_t pos = search_.services.script_start;
  while (pos < image.size()) {
    const auto nul = std::find(image.begin() + static_cast<std::ptrdiff_t>(pos), image.end(), 0);
    const size_t end = static_cast<size_t>(nul - image.begin());
    const Text bytes = image.subspan(pos, end - pos);
    if (IsLabelLine(bytes)) {
      std::vector<uint8_t> folded;
      for (const uint8_t c : LabelName(bytes)) folded.push_back(c & rt::kLabelCaseMask);
      first_label_.emplace(std::move(folded), lines_.size());
      labels_.push_back(lines_.size());
    }
    lines_.push_back({bytes, static_cast<uint32_t>(pos)});
    pos = end + 1;
  }
}

// A name without blanks can only match a label of just that name, so the table of names
// answers; a name with blanks may match the words behind a label's name too, and the
// runtime's own search answers (once for each name).
std::optional<size_t> Script::FindLabelLine(Text name) const {
  if (std::find(name.begin(), name.end(), ' ') == name.end()) {
    std::vector<uint8_t> folded;
    for (const uint8_t c : name) folded.push_back(c & rt::kLabelCaseMask);
    const auto first = first_label_.find(folded);
    if (first == first_label_.end()) return std::nullopt;
    return first->second;
  }
  std::vector<uint8_t> key(name.begin(), name.end());
  const auto known = found_.find(key);
  if (known != found_.end()) return known->second;
  std::optional<size_t> line;
  if (const std::optional<uint32_t> behind_colon = rt::FindLabel(search_, name)) {
    const auto it =
        std::upper_bound(lines_.begin(), lines_.end(), *behind_colon,
                         [](uint32_t pos, const ScriptLine& l) { return pos < l.offset; });
    line = static_cast<size_t>(it - lines_.begin()) - 1;
  }
  found_.emplace(std::move(key), line);
  return line;
}

size_t Script::FirstLabelLike(size_t index) const {
  std::vector<uint8_t> folded;
  for (const uint8_t c : LabelName(line(index))) folded.push_back(c & rt::kLabelCaseMask);
  const auto first = first_label_.find(folded);
  return first == first_label_.end() ? index : first->second;
}

void Findings::Add(size_t line_index, size_t byte, Severity severity, std::string what) {
  list_.push_back({static_cast<uint32_t>(line_index + 1), static_cast<uint32_t>(byte + 1), severity,
                   std::move(what)});
}

std::vector<Finding> Findings::Take() {
  std::stable_sort(list_.begin(), list_.end(), [](const Finding& a, const Finding& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return std::move(list_);
}

std::string Shown(Text bytes) {
  std::string out;
  for (const uint8_t c : bytes) pc::AppendUtf8(out, pc::kCp437ToUnicode[c]);
  return out;
}

std::string Shown(uint8_t byte) { return Shown(Text(&byte, 1)); }

Text NameAt(Text text) {
  const auto end = std::find_if(text.begin(), text.end(), [](uint8_t c) { return c < 0x20; });
  return text.first(static_cast<size_t>(end - text.begin()));
}

Text LabelName(Text label_line) {
  const Text name = label_line.subspan(1);
  const auto end = std::find_if(name.begin(), name.end(), [](uint8_t c) { return c <= 0x20; });
  return name.first(static_cast<size_t>(end - name.begin()));
}

bool HasExpansion(Text bytes) { return std::find(bytes.begin(), bytes.end(), '%') != bytes.end(); }

LineArguments::LineArguments(Text line) {
  rt_.line.fill(0);
  std::copy_n(line.begin(), std::min<size_t>(line.size(), rt::kLineBufferSize - 1),
              rt_.line.begin());
  rt_.arg_cursor = 1;
}

uint8_t LineArguments::SubLetter() { return rt::ReadSubLetter(rt_); }

namespace {

// The operand tokens and the bytes between them, from ⌠ to ■: a value they touch is the run's.
constexpr bool IsVariableOrToken(uint8_t c) { return c >= rt::kCodeToken && c <= rt::kLengthToken; }

}  // namespace

LineArguments::Value LineArguments::Next(uint8_t base, uint8_t fallback, bool base_known) {
  const uint32_t start = rt::SkipSpaces(rt_, rt_.arg_cursor);
  const rt::Argument a = rt::ReadArgument(rt_, base, fallback);
  Value v;
  v.byte = start;
  v.value = a.value;
  v.given = a.given;
  const uint8_t first = rt::LineAt(rt_, start);
  const bool relative = first == '+' || first == '-' || first == '*' || first == '/';
  v.known = !a.given || ((first >= '0' && first <= '9') || (relative && base_known));
  for (uint32_t p = start; v.known && a.given && p < rt_.arg_cursor; ++p) {
    if (IsVariableOrToken(rt_.line[p])) v.known = false;
  }
  return v;
}

}  // namespace check
