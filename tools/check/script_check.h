// The script checker: reads a script image without running it and reports what can never
// be meant (errors) and what may not be meant (warnings), each at its line and column, with
// the short name of its kind.
//
// Errors: a command letter that no module handles; a sub-letter that a command with a fixed
// set does not know; a jump, call or default label whose literal name no label has; a
// return reached from the first line with no call pending. Warnings: a banner font the
// program lacks; a literal position or size outside the page or the window it draws in; a
// '%' that swallows text; an unclosed quote or token; a line known to expand past 255
// bytes; a viewer file that is missing, has line feeds only or is longer than the viewer
// reads; lines no flow reaches; a label defined twice; an empty line; a directive that
// names no kind of warning.
//
// A comment line "\ check: allow KIND..." keeps the warnings of those kinds on the next line
// that is not itself a directive out of the findings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/runtime_state.h"

namespace check {

enum class Severity { kError, kWarning };

enum class Kind : uint8_t {
  kUnknownLetter,
  kSubLetter,
  kMissingLabel,
  kStrayReturn,
  kMissingFont,
  kOutsideWindow,
  kCutText,
  kOutsidePage,
  kLonePercent,
  kBlankInName,
  kUnclosedQuote,
  kUnclosedToken,
  kLongLine,
  kMissingFile,
  kLongFile,
  kLineFeeds,
  kUnreachable,
  kTwiceDefined,
  kEmptyLine,
  kBadDirective,
};
inline constexpr size_t kKindCount = static_cast<size_t>(Kind::kBadDirective) + 1;

// A kind's short name ("unreachable"), and the kind of a name.
std::string_view KindName(Kind kind);
std::optional<Kind> KindNamed(std::string_view name);
Severity SeverityOf(Kind kind);

struct Finding {
  uint32_t line = 0;        // 1-based
  uint32_t column = 0;      // 1-based, in characters of the source
  uint32_t end_column = 0;  // the last column it is about, at least `column`
  Kind kind = Kind::kUnknownLetter;
  std::string what;  // without the kind
  Severity severity() const { return SeverityOf(kind); }
};

struct CheckSetting {
  // The program the script runs in: the letters its CommandTable handles, its text-argument
  // reader and its banner fonts.
  const rt::ProgramAssembly* program = nullptr;
  // Drive C: as a run would have it, and the host's current directory (the drive's current
  // directory when it lies inside).
  std::filesystem::path drive_root;
  std::filesystem::path cwd;
};

// The findings for the script `image` (marker, lines, end line), by line and column.
std::vector<Finding> CheckScript(std::span<const uint8_t> image, const CheckSetting& setting);

// "FILE:LINE:COLUMN: error: what [kind]" (or "warning:").
std::string FormatFinding(const std::string& file, const Finding& finding);
// One JSON object on one line: file, line, column, end_column, severity, kind, message.
std::string FormatFindingJson(const std::string& file, const Finding& finding);

}  // namespace check
