// What the checker's passes share: the script split into its lines, the label search, the
// findings being collected, and a reader of a line's literal arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/runtime_state.h"
#include "runtime/core/script_bytes.h"
#include "tools/check/script_check.h"

namespace check {

using Text = std::span<const uint8_t>;

// The script of an image, line by line: where each line starts, and an index of its label
// lines by name. Small for its size: a few bytes a line and a few a label.
class Script {
 public:
  explicit Script(Text image);
  size_t size() const { return starts_.size() - 1; }
  // The stored line, without its NUL.
  Text line(size_t i) const { return image_.subspan(starts_[i], starts_[i + 1] - 1 - starts_[i]); }
  // Where line `i` starts in the image.
  uint32_t offset(size_t i) const { return starts_[i]; }
  // The index of the label line that a branch to `name` finds, or nothing: the first label
  // line that rt::LabelMatches, as the branch command's search finds it.
  std::optional<size_t> FindLabelLine(Text name) const;
  // The label line a branch to the name of label line `index` finds: that one itself, or
  // an earlier one that the name also matches.
  size_t FirstLabelLike(size_t index) const;
  // The indexes of all label lines.
  const std::vector<uint32_t>& labels() const { return labels_; }

 private:
  // A name a label line answers to (its text behind the ':' up to a blank, a control byte
  // or its end), hashed without case, and the line.
  struct NameKey {
    uint32_t hash;
    uint32_t line;
    bool operator<(const NameKey& o) const {
      return hash != o.hash ? hash < o.hash : line < o.line;
    }
  };

  Text image_;
  std::vector<uint32_t> starts_;  // of each line, and one past the last line's NUL
  std::vector<uint32_t> labels_;
  std::vector<NameKey> names_;  // sorted
};

class Findings {
 public:
  // A finding about bytes [byte, end) of line `line_index` (end at least byte + 1).
  void Add(size_t line_index, size_t byte, size_t end, Kind kind, std::string what);
  std::vector<Finding> Take();

 private:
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
    size_t end = 0;  // behind its last byte (its comma and blanks not counted)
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
