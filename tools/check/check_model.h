// What the checker's passes share: the script split into its lines, the label search, the
// findings being collected, and a reader of a line's literal arguments.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/runtime_state.h"
#include "runtime/core/script_bytes.h"
#include "tools/check/script_check.h"

namespace check {

using Text = std::span<const uint8_t>;

struct ScriptLine {
  Text bytes;       // the stored line, without its NUL
  uint32_t offset;  // where it starts in the image
};

// The script of an image, line by line, with a runtime state that the label search reads.
class Script {
 public:
  explicit Script(Text image);
  const std::vector<ScriptLine>& lines() const { return lines_; }
  size_t size() const { return lines_.size(); }
  Text line(size_t i) const { return lines_[i].bytes; }
  // The index of the label line that a branch to `name` finds, or nothing.
  std::optional<size_t> FindLabelLine(Text name) const;
  // The first label line with the same name as label line `index` (that one itself when it
  // is the first): the one a branch to the name finds.
  size_t FirstLabelLike(size_t index) const;
  // The indexes of all label lines.
  const std::vector<size_t>& labels() const { return labels_; }

 private:
  std::vector<ScriptLine> lines_;
  std::vector<size_t> labels_;
  rt::RuntimeState search_;  // image and script bounds only, for rt::FindLabel
  // Searches made, by name: a script branches to few names, many times over.
  mutable std::map<std::vector<uint8_t>, std::optional<size_t>> found_;
  // Label lines by name, letters folded as the search folds them (bit 5 cleared), the
  // first of each name.
  std::map<std::vector<uint8_t>, size_t> first_label_;
};

class Findings {
 public:
  void Error(size_t line_index, size_t byte, std::string what) {
    Add(line_index, byte, Severity::kError, std::move(what));
  }
  void Warning(size_t line_index, size_t byte, std::string what) {
    Add(line_index, byte, Severity::kWarning, std::move(what));
  }
  std::vector<Finding> Take();

 private:
  void Add(size_t line_index, size_t byte, Severity severity, std::string what);
  std::vector<Finding> list_;
};

// The line's bytes as the UTF-8 of their glyphs.
std::string Shown(Text bytes);
std::string Shown(uint8_t byte);
// A label name or branch argument: the bytes up to the first one below 20h.
Text NameAt(Text text);
// The name of a label line: the bytes behind the ':' up to the first space or control byte.
Text LabelName(Text label_line);
bool HasExpansion(Text bytes);
constexpr bool IsLabelLine(Text line) { return !line.empty() && line[0] == ':'; }
using rt::IsEndLine;

// The literal arguments of a stored line without '%' forms (so that it is its own expanded
// line), read with the runtime's own argument reader.
class LineArguments {
 public:
  explicit LineArguments(Text line);
  uint8_t SubLetter();
  // One argument, read with `base` and `fallback` as a command would. `known` when the
  // value does not depend on the run: absent, or numbers and operators only, not relative
  // (or relative, when `base_known`). `byte` is where it starts in the line.
  struct Value {
    uint16_t value = 0;
    bool given = false;
    bool known = false;
    size_t byte = 0;
    // The literal value, when the argument was written as one.
    std::optional<uint16_t> Literal() const {
      return given && known ? std::optional<uint16_t>(value) : std::nullopt;
    }
  };
  Value Next(uint8_t base = 0, uint8_t fallback = 0, bool base_known = false);
  size_t cursor() const { return rt_.arg_cursor; }
  rt::RuntimeState& state() { return rt_; }

 private:
  rt::RuntimeState rt_;
};

}  // namespace check
