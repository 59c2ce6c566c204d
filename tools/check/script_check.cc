/*
 * Runs the checker's passes over a script image and formats their findings as text or JSON.
 * CheckScript reads the directives first, then checks the lines one by one, follows the flow, and
 * checks positions with the windows the flow found. All passes add to one Findings, which is
 * sorted at the end and then stripped of the warnings that directives allow. A kind's number ties
 * the parts together: it indexes the name table, decides the severity and picks the bit in a
 * directive's mask.
 */
#include "tools/check/script_check.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pc/cp437.h"
#include "tools/check/check_flow.h"
#include "tools/check/check_lines.h"
#include "tools/check/check_model.h"
#include "tools/check/check_places.h"

namespace check {
namespace {

// Indexed by the value of Kind, so the names must stand in the order of the enumerators; KindNamed
// turns a position back into a Kind.
constexpr std::array<std::string_view, kKindCount> kKindNames = {
    "unknown-letter", "sub-letter",     "missing-label", "stray-return", "missing-font",
    "outside-window", "cut-text",       "outside-page",  "lone-percent", "blank-in-name",
    "unclosed-quote", "unclosed-token", "long-line",     "missing-file", "long-file",
    "line-feeds",     "unreachable",    "twice-defined", "empty-line",   "bad-directive",
};

// A comment or an empty line: run or not, it does nothing, so it is never unreachable.
bool DoesNothing(Text line) { return line.empty() || line[0] == '\\'; }

// Runs of lines that no flow reaches, one warning each, from the first line that would do
// something to the last. The end line at the script's end is required, so it is not counted.
void ReportUnreached(const Script& script, const Flow& flow, Findings& f) {
  // An empty script is caught here because size() - 1 would wrap around.
  const size_t last = script.size() == 0 ? 0 : script.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    if (flow.Reached(i) || DoesNothing(script.line(i))) continue;
    size_t end = i;
    for (size_t next = i + 1; next < last && !flow.Reached(next); ++next) {
      if (!DoesNothing(script.line(next))) end = next;
    }
    f.Add(i, 0, script.line(i).size(), Kind::kUnreachable,
          end == i ? "no flow reaches this line"
                   : "no flow reaches lines " + std::to_string(i + 1) + " to " +
                         std::to_string(end + 1));
    // The search goes on behind the last line reported; unreached comments after it are skipped by
    // the test above.
    i = end;
  }
}

// --- directives ---

constexpr std::string_view kDirective = "check:";
constexpr std::string_view kAllow = "allow";

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == ','; }

// The words of `text` from `pos`, blanks and commas between them, each with where it starts.
std::vector<std::pair<size_t, std::string_view>> Words(Text text, size_t pos) {
  std::vector<std::pair<size_t, std::string_view>> words;
  while (pos < text.size()) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    const size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    if (pos > start) {
      // The words are views into the script image and must not outlive it.
      words.push_back({start, std::string_view(reinterpret_cast<const char*>(text.data()) + start,
                                               pos - start)});
    }
  }
  return words;
}

std::string KindList() {
  std::string list;
  for (size_t k = 0; k < kKindCount; ++k) {
    // Errors are left out, since no directive can allow them.
    if (SeverityOf(static_cast<Kind>(k)) != Severity::kWarning) continue;
    if (!list.empty()) list += ", ";
    list += kKindNames[k];
  }
  return list;
}

// Where "check:" starts in a comment line that is a directive, or nothing.
std::optional<size_t> DirectiveAt(Text line) {
  if (line.empty() || line[0] != '\\') return std::nullopt;
  size_t pos = 1;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  const std::string_view rest(reinterpret_cast<const char*>(line.data()) + pos, line.size() - pos);
  if (!rest.starts_with(kDirective)) return std::nullopt;
  return pos;
}

// The warnings a directive line allows, as a mask of kinds; what is wrong in it is reported.
uint32_t ReadDirective(Text line, size_t i, size_t at, Findings& f) {
  // Reading starts right behind the colon, so "check:allow" works without a blank.
  const auto words = Words(line, at + kDirective.size());
  if (words.empty() || words.front().second != kAllow) {
    f.Add(i, at, line.size(), Kind::kBadDirective,
          "a directive reads \"check: allow KIND...\": this one is ignored");
    return 0;
  }
  if (words.size() == 1) {
    f.Add(i, at, line.size(), Kind::kBadDirective,
          "this directive names no kind to allow (the kinds: " + KindList() + ")");
    return 0;
  }
  uint32_t mask = 0;
  // Word 0 is "allow". A wrong word is reported and the others still count.
  for (size_t w = 1; w < words.size(); ++w) {
    const auto [start, word] = words[w];
    const std::string shown = Shown(line.subspan(start, word.size()));
    const std::optional<Kind> kind = KindNamed(word);
    if (!kind) {
      f.Add(i, start, start + word.size(), Kind::kBadDirective,
            "\"" + shown + "\" is no kind of warning (the kinds: " + KindList() + ")");
    } else if (SeverityOf(*kind) == Severity::kError) {
      f.Add(i, start, start + word.size(), Kind::kBadDirective,
            "\"" + shown + "\" is a kind of error, which no directive allows");
    } else {
      // One bit for each kind, so the mask has room for 32 kinds.
      mask |= 1u << static_cast<unsigned>(*kind);
    }
  }
  return mask;
}

// The kinds allowed on each line that directives allow anything on: a directive line
// allows them on the next line that is not itself a directive.
std::vector<std::pair<uint32_t, uint32_t>> ReadDirectives(const Script& script, Findings& f) {
  std::vector<std::pair<uint32_t, uint32_t>> allowed;  // 1-based line, mask
  uint32_t pending = 0;
  for (size_t i = 0; i < script.size(); ++i) {
    const Text line = script.line(i);
    if (const std::optional<size_t> at = DirectiveAt(line)) {
      // Directives on consecutive lines add up.
      pending |= ReadDirective(line, i, *at, f);
      continue;
    }
    // Whatever line comes next uses up the pending kinds, even an empty line or an ordinary
    // comment. The entries are made in rising line order, which the binary search in Drop relies
    // on.
    if (pending != 0) allowed.push_back({static_cast<uint32_t>(i + 1), pending});
    pending = 0;
  }
  return allowed;
}

void Drop(std::vector<Finding>& findings,
          const std::vector<std::pair<uint32_t, uint32_t>>& allowed) {
  if (allowed.empty()) return;
  std::erase_if(findings, [&allowed](const Finding& f) {
    const auto it =
        std::lower_bound(allowed.begin(), allowed.end(), std::pair<uint32_t, uint32_t>(f.line, 0));
    return it != allowed.end() && it->first == f.line &&
           (it->second & (1u << static_cast<unsigned>(f.kind))) != 0;
  });
}

// --- JSON ---

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  char escape[8];
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          // Bytes from 80h up pass unchanged, so text that may not be valid UTF-8 goes through
          // AsUtf8 first.
          out += ch;
        }
    }
  }
  out += '"';
}

// Valid UTF-8: each byte that is not UTF-8 written as the text \xNN.
std::string AsUtf8(std::string_view text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<unsigned char>(text[pos]);
    // The lead byte's top bits give the length: E2h shifted right by 4 is 14, so 3 bytes. A
    // continuation byte cannot lead and gets 0.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = length > 0 && pos + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[pos + k]) & 0xC0) == 0x80;
    }
    if (valid && length > 1) {
      // No overlong forms, surrogates or code points past U+10FFFF.
      const auto c1 = static_cast<unsigned char>(text[pos + 1]);
      valid = !(c == 0xC0 || c == 0xC1 || (c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) ||
                (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90) || c > 0xF4);
    }
    if (!valid) {
      char name[8];
      std::snprintf(name, sizeof name, "\\x%02X", c);
      out += name;
      // Only the lead byte is given up, and the next one is judged afresh: C3h followed by 'A'
      // becomes \xC3 and then A.
      ++pos;
      continue;
    }
    out.append(text, pos, length);
    pos += length;
  }
  return out;
}

}  // namespace

std::string_view KindName(Kind kind) { return kKindNames[static_cast<size_t>(kind)]; }

std::optional<Kind> KindNamed(std::string_view name) {
  for (size_t k = 0; k < kKindCount; ++k) {
    if (kKindNames[k] == name) return static_cast<Kind>(k);
  }
  return std::nullopt;
}

Severity SeverityOf(Kind kind) {
  // Relies on the enumerators' order: the kinds up to kStrayReturn are errors and all behind it
  // are warnings.
  return kind <= Kind::kStrayReturn ? Severity::kError : Severity::kWarning;
}

std::vector<Finding> CheckScript(std::span<const uint8_t> image, const CheckSetting& setting) {
  const Script script(image);
  Findings findings;
  const auto allowed = ReadDirectives(script, findings);
  for (size_t i = 0; i < script.size(); ++i) CheckLine(script, i, setting, findings);
  // The flow must be known before the next two steps: one needs the lines it reached, the other
  // the windows open before each line.
  const Flow flow = FollowFlow(script, findings);
  ReportUnreached(script, flow, findings);
  for (size_t i = 0; i < script.size(); ++i) {
    CheckPlaces(script, i, flow.WindowsBefore(i), setting, findings);
  }
  std::vector<Finding> list = findings.Take();
  // Dropping comes last so that a directive covers the findings of every pass. Findings about
  // directives themselves stay, because kinds are allowed only on lines that are not directives.
  Drop(list, allowed);
  return list;
}

std::string FormatFinding(const std::string& file, const Finding& finding) {
  return file + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
         (finding.severity() == Severity::kError ? "error: " : "warning: ") + finding.what + " [" +
         std::string(KindName(finding.kind)) + "]";
}

std::string FormatFindingJson(const std::string& file, const Finding& finding) {
  std::string out = "{\"file\":";
  // Bytes that are not UTF-8 are made into text first, then quotes and backslashes are escaped, so
  // the \x of a replaced byte reaches the JSON as \\x.
  AppendJsonString(out, AsUtf8(file));
  out += ",\"line\":" + std::to_string(finding.line) +
         ",\"column\":" + std::to_string(finding.column) +
         ",\"end_column\":" + std::to_string(finding.end_column) + ",\"severity\":";
  AppendJsonString(out, finding.severity() == Severity::kError ? "error" : "warning");
  out += ",\"kind\":";
  AppendJsonString(out, KindName(finding.kind));
  out += ",\"message\":";
  AppendJsonString(out, AsUtf8(finding.what));
  out += "}";
  return out;
}

}  // namespace check
