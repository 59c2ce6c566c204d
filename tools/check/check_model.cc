/*
 * Splits a script image into its NUL-ended lines, indexes the label lines by hashed name, collects
 * findings, and reads a line's arguments through the runtime's reader. The Script constructor
 * builds its tables once, and the label searches then only read them: the hash narrows the choice
 * and rt::LabelMatches decides. LineArguments keeps one cursor in its own runtime state, so the
 * sub-letter has to be read before the arguments, and the arguments in their written order.
 */
#include "tools/check/check_model.h"

#include <algorithm>

#include "pc/cp437.h"
#include "runtime/core/arguments.h"
#include "runtime/core/branch.h"
#include "runtime/core/core.h"

namespace check {

namespace {

// A name's hash without case: FNV-1a over its folded bytes, then its length.
constexpr uint32_t kHashStart = 2166136261u;
constexpr uint32_t Step(uint32_t hash, uint8_t byte) {
  return (hash ^ (byte & rt::kLabelCaseMask)) * 16777619u;
}
constexpr uint32_t Finish(uint32_t hash, size_t length) {
  hash ^= static_cast<uint32_t>(length);
  hash *= 0x9E3779B1u;
  return hash ^ (hash >> 16);
}

}  // namespace

Script::Script(Text image) : image_(image) {
  // The lines are counted first, so that each table is made at its size at once.
  const size_t first = std::min(image.size(), rt::kScriptMarkerSize);
  // This pass uses the same tests as the filling pass below; its counts only size the
  // reservations.
  size_t lines = 0, labels = 0, names = 0;
  for (size_t pos = first; pos < image.size(); ++lines) {
    const auto nul = std::find(image.begin() + static_cast<std::ptrdiff_t>(pos), image.end(), 0);
    const size_t end = static_cast<size_t>(nul - image.begin());
    if (IsLabelLine(image.subspan(pos, end - pos))) {
      ++labels;
      // One name for the line's end and one for each blank or control byte: ":AB CD" answers to
      // "AB" and to "AB CD", so it counts 2.
      names += 1 + static_cast<size_t>(
                       std::count_if(image.begin() + static_cast<std::ptrdiff_t>(pos + 1), nul,
                                     [](uint8_t c) { return c <= 0x20; }));
    }
    pos = end + 1;
  }
  starts_.reserve(lines + 1);
  labels_.reserve(labels);
  names_.reserve(names);
  size_t pos = first;
  while (pos < image.size()) {
    const auto nul = std::find(image.begin() + static_cast<std::ptrdiff_t>(pos), image.end(), 0);
    const size_t end = static_cast<size_t>(nul - image.begin());
    const uint32_t index = static_cast<uint32_t>(starts_.size());
    starts_.push_back(static_cast<uint32_t>(pos));
    if (IsLabelLine(image.subspan(pos, end - pos))) {
      labels_.push_back(index);
      // A name matches where it ends at a blank, a control byte or the line's end.
      const Text text = image.subspan(pos + 1, end - pos - 1);
      uint32_t hash = kHashStart;
      for (size_t n = 0;; ++n) {
        // The running hash is finished on a copy at each possible end, so all prefixes are hashed
        // in one walk. The end of the text counts as an end too, hence the test before the break.
        if (n == text.size() || text[n] <= 0x20) names_.push_back({Finish(hash, n), index});
        if (n == text.size()) break;
        hash = Step(hash, text[n]);
      }
    }
    pos = end + 1;
  }
  // The extra entry lets line() work out the last line's length. When the last line has no NUL,
  // pos is already image.size() + 1, so taking 1 off still gives the right length.
  starts_.push_back(static_cast<uint32_t>(pos));
  std::sort(names_.begin(), names_.end());
}

std::optional<size_t> Script::FindLabelLine(Text name) const {
  uint32_t hash = kHashStart;
  for (const uint8_t c : name) hash = Step(hash, c);
  hash = Finish(hash, name.size());
  for (auto it = std::lower_bound(names_.begin(), names_.end(), NameKey{hash, 0});
       it != names_.end() && it->hash == hash; ++it) {
    if (rt::LabelMatches(line(it->line).subspan(1), name)) return it->line;
  }
  return std::nullopt;
}

size_t Script::FirstLabelLike(size_t index) const {
  return FindLabelLine(LabelName(line(index))).value_or(index);
}

// Turns 0-based bytes into 1-based columns with an inclusive end: bytes [4, 7) become columns 5 to
// 7. An empty range, as on an empty line, becomes one column.
void Findings::Add(size_t line_index, size_t byte, size_t end, Kind kind, std::string what) {
  const uint32_t column = static_cast<uint32_t>(byte + 1);
  list_.push_back({static_cast<uint32_t>(line_index + 1), column,
                   std::max(column, static_cast<uint32_t>(end)), kind, std::move(what)});
}

std::vector<Finding> Findings::Take() {
  // The sort is stable, so findings at the same line and column stay in the order the passes added
  // them.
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
  // At most kLineBufferSize - 1 bytes are copied, so the zero fill leaves a NUL at the end even of
  // an overlong line.
  std::copy_n(line.begin(), std::min<size_t>(line.size(), rt::kLineBufferSize - 1),
              rt_.line.begin());
  // Byte 0 is the command letter, so reading starts behind it.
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
  v.end = std::max<size_t>(start, rt_.arg_cursor);
  // The comma goes first, then the blanks before it: for "12 ," the end lands behind the 2.
  if (v.end > start && rt_.line[v.end - 1] == ',') --v.end;
  while (v.end > start && rt_.line[v.end - 1] == ' ') --v.end;
  v.value = a.value;
  v.given = a.given;
  const uint8_t first = rt::LineAt(rt_, start);
  const bool relative = first == '+' || first == '-' || first == '*' || first == '/';
  // An absent argument is known because it yields the fallback. A leading operator makes the value
  // relative to `base`, so it is known only if the caller vouches for that base.
  v.known = !a.given || ((first >= '0' && first <= '9') || (relative && base_known));
  for (uint32_t p = start; v.known && a.given && p < rt_.arg_cursor; ++p) {
    if (IsVariableOrToken(rt_.line[p])) v.known = false;
  }
  return v;
}

}  // namespace check
