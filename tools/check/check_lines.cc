/*
 * Checks a single script line and adds a finding for each problem that can be told from its stored
 * text, the program's settings and the files on the drive. CheckLine drives it: checks that hold
 * for the stored bytes come first (percent forms, command letter, labels, branch targets), then
 * those that read arguments, which run only on lines with no expansion left to do. The helpers
 * share no state; each takes the line, its zero-based index and the Findings list to add to. Byte
 * ranges in findings are offsets into the stored line, with the end excluded.
 */
#include "tools/check/check_lines.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "pc/dos_names.h"
#include "pc/drive.h"
#include "runtime/core/branch.h"
#include "runtime/core/cursor_commands.h"
#include "runtime/core/script_bytes.h"
#include "runtime/drawing/banner_fonts.h"
#include "runtime/drawing/frames.h"
#include "runtime/input/file_viewer.h"

namespace check {
namespace {

// The limit is inclusive: a line with exactly this many literal bytes passes, and one byte more is
// reported.
constexpr size_t kMaxExpandedLength = rt::kLineBufferSize - 1;
using rt::kCodeToken, rt::kValueToken, rt::kVariableToken, rt::kPositionToken, rt::kLengthToken;
using rt::kUpperToken, rt::kLowerToken, rt::kTrimToken, rt::kSubstringToken;
constexpr uint8_t kClose = rt::kTokenEnd;

std::string Quoted(Text bytes) { return "\"" + Shown(bytes) + "\""; }

std::string StandInHint() {
  return "(write '" + Shown(rt::kPercentStandIn) + "' for a percent sign)";
}

// --- the command letter and sub-letter ---

bool Handled(const CheckSetting& setting, uint8_t letter) {
  return setting.program->commands.Find(letter) != nullptr;
}

// Lists the allowed forms for a message: letter 'X' with subs "abc" gives "Xa, Xb or Xc". The last
// entry is recognised by its value, not its position, so the final sub-letter must not also occur
// earlier in the list.
std::string Forms(char letter, std::string_view subs) {
  std::string forms;
  for (const char sub : subs) {
    if (!forms.empty()) forms += sub == subs.back() ? " or " : ", ";
    forms += std::string(1, letter) + sub;
  }
  return forms;
}

// Commands whose sub-letters are a fixed set: any other does nothing, or nothing defined.
struct FixedForms {
  char letter;
  std::string_view subs;
  std::string_view command;
};
constexpr std::array<FixedForms, 2> kFixedForms{{
    {'B', rt::kBranchSubLetters, "the branch command"},
    {'W', rt::kBreakModes, "the break-mode command"},
}};

// Needs a non-empty line. A '%' as second byte passes, because the sub-letter is then known only
// once the line is expanded. Letters without an entry in kFixedForms pass whatever follows them.
void CheckSubLetter(Text line, size_t i, Findings& f) {
  for (const FixedForms& forms : kFixedForms) {
    if (line[0] != forms.letter) continue;
    if (line.size() < 2) {
      // There is no second byte to point at, so the range covers the command letter alone.
      f.Add(i, 0, 1, Kind::kSubLetter,
            std::string(forms.command) + " needs a sub-letter: " + Forms(forms.letter, forms.subs));
    } else if (line[1] != '%' &&
               forms.subs.find(static_cast<char>(line[1])) == std::string_view::npos) {
      f.Add(i, 1, 2, Kind::kSubLetter,
            "'" + Shown(line.first(2)) + "' is not a form of " + std::string(forms.command) + " (" +
                Forms(forms.letter, forms.subs) + ")");
    }
  }
}

void CheckLetter(Text line, size_t i, const CheckSetting& setting, Findings& f) {
  const uint8_t letter = line[0];
  // A leading '%' means the command itself comes from an expansion, and a leading backslash is no
  // command letter, so neither can be looked up.
  if (letter == '%' || letter == '\\') return;
  if (!Handled(setting, letter)) {
    f.Add(i, 0, line.size(), Kind::kUnknownLetter,
          "no command module handles the letter '" + Shown(letter) + "': the line does nothing");
    // Stopping here keeps a line to one finding: its sub-letter means nothing when no module takes
    // the letter.
    return;
  }
  CheckSubLetter(line, i, f);
}

// --- branch targets ---

void CheckBranchTarget(const Script& script, Text line, size_t i, Findings& f) {
  // Only the jump, call and default forms are looked up here; a missing or wrong sub-letter is
  // left to CheckSubLetter.
  if (line.size() < 2 || line[0] != 'B') return;
  const uint8_t sub = line[1];
  if (sub != rt::kBranchJump && sub != rt::kBranchCall && sub != rt::kBranchDefault) return;
  const Text name = NameAt(line.subspan(2));
  // "BC" takes its name from the stored line, so a '%' in it is part of the name.
  if (sub != rt::kBranchDefault && HasExpansion(name)) return;
  if (script.FindLabelLine(name)) return;
  const char* what = sub == rt::kBranchJump   ? "jump"
                     : sub == rt::kBranchCall ? "call"
                                              : "default label";
  f.Add(i, 2, 2 + name.size(), Kind::kMissingLabel,
        "no label " + Quoted(name) + " for this " + what);
}

void CheckLabelTwice(const Script& script, Text line, size_t i, Findings& f) {
  if (!IsLabelLine(line)) return;
  const size_t first = script.FirstLabelLike(i);
  if (first != i) {
    f.Add(i, 1, 1 + LabelName(line).size(), Kind::kTwiceDefined,
          "the label " + Quoted(LabelName(line)) +
              " is defined twice: branches find the first one, at line " +
              std::to_string(first + 1));
  }
}

// --- '%' forms and the expanded length ---

// The end of the '%' form at `at`, as the line expander reads it; `lone` when it is an
// environment name that swallows text (no closing '%', or a blank inside the name).
struct Form {
  // One past the last byte of the form. It is greater than the form's start in every case ReadForm
  // returns, which is what makes the scan in CheckForms end.
  size_t end;
  bool swallows;
  // Set only together with `swallows`, so a caller that tells the two apart must test this one
  // first.
  bool unclosed;
};
// Expects a '%' at `at`. The order of the cases decides the reading: a digit makes a two-byte form
// at once, so "%5x%" is "%5", then a literal x, then a new '%'. What fits no short form is taken
// as an environment name: "%PATH%" at offset 0 has its closing sign at 5 and ends at 6.
Form ReadForm(Text line, size_t at) {
  const size_t n = line.size();
  if (at + 1 >= n) return {n, true, true};
  const uint8_t selector = line[at + 1];
  if (selector >= '0' && selector <= '9') return {at + 2, false, false};
  // A doubled percent sign takes the byte after it as well; the minimum keeps the end inside the
  // line when the pair stands last.
  if (selector == '%') return {std::min(at + 3, n), false, false};
  // This form is exactly four bytes, such as "%?A%". With "%?AB%" the fourth byte is no percent
  // sign, so it falls through and is read as the environment name "?AB".
  if ((selector == '?' || selector == kVariableToken) && at + 3 < n && line[at + 3] == '%') {
    return {at + 4, false, false};
  }
  // The byte after the opening sign is known not to be '%' here, so a name that is found closed
  // holds at least one byte.
  const auto close = std::find(line.begin() + static_cast<std::ptrdiff_t>(at) + 1, line.end(), '%');
  if (close == line.end()) return {n, true, true};
  const size_t close_at = static_cast<size_t>(close - line.begin());
  const Text name = line.subspan(at + 1, close_at - at - 1);
  return {close_at + 1, std::find(name.begin(), name.end(), ' ') != name.end(), false};
}

// Does two jobs in one pass: it reports faulty forms and counts the bytes outside them. Forms add
// nothing to the count because their values are unknown and may be empty, so the total is a lower
// bound for the expanded length.
void CheckForms(Text line, size_t i, Findings& f) {
  // On these lines a '%' is not reported, but the length is still counted.
  const bool check_forms =
      line[0] != '\\' && !(line.size() >= 2 && line[0] == 'B' && line[1] == rt::kBranchDefault);
  size_t literal = 0;
  for (size_t pos = 0; pos < line.size();) {
    if (line[pos] != '%') {
      ++literal;
      ++pos;
      continue;
    }
    const Form form = ReadForm(line, pos);
    // Tested before `swallows`, which is also set for an unclosed form; the other order would
    // print a name cut short by one byte.
    if (check_forms && form.unclosed) {
      f.Add(i, pos, line.size(), Kind::kLonePercent,
            "this '%' has no closing '%': it and the rest of the line expand to nothing " +
                StandInHint());
    } else if (check_forms && form.swallows) {
      // The quoted name leaves out both percent signs, hence the 2: "%A B%" at offset 0 ends at 5,
      // which gives three bytes from offset 1.
      f.Add(i, pos, form.end, Kind::kBlankInName,
            "this '%' starts the environment name " +
                Quoted(line.subspan(pos + 1, form.end - pos - 2)) +
                ", which holds a blank: the text up to the next '%' expands to its value " +
                StandInHint());
    }
    pos = form.end;
  }
  if (literal > kMaxExpandedLength) {
    // The stored line is at least as long as its literal count, so this range is not empty.
    f.Add(i, kMaxExpandedLength, line.size(), Kind::kLongLine,
          "the line expands to at least " + std::to_string(literal) +
              " characters: the expanded line holds " + std::to_string(kMaxExpandedLength) +
              ", the rest is dropped");
  }
}

// --- quotes and tokens ---

struct TokenName {
  uint8_t token;
  const char* name;
  // The position token needs two, so a single closer after it is still reported.
  int closes;  // how many '≈' it needs
};
constexpr std::array<TokenName, 4> kClosedTokens{{
    {kCodeToken, "code token", 1},
    {kValueToken, "value token", 1},
    {kLengthToken, "length token", 1},
    {kPositionToken, "position token", 2},
}};

// Counts all closers to the right of a token without pairing them with other tokens, so a finding
// means there are too few however they are matched.
void CheckNumericTokens(Text line, size_t i, Findings& f) {
  for (size_t pos = 0; pos < line.size(); ++pos) {
    for (const TokenName& t : kClosedTokens) {
      if (line[pos] != t.token) continue;
      const auto closes =
          std::count(line.begin() + static_cast<std::ptrdiff_t>(pos), line.end(), kClose);
      if (closes < t.closes) {
        f.Add(i, pos, line.size(), Kind::kUnclosedToken,
              std::string("the ") + t.name + " '" + Shown(t.token) + "' has no closing '" +
                  Shown(kClose) + "': it reads to the end of the line");
      }
    }
  }
}

// Null means the byte starts no text token; CheckTextQuotes takes that as the end of the part it
// can check.
const char* TextTokenName(uint8_t c) {
  switch (c) {
    case kUpperToken:
      return "upper-case token";
    case kLowerToken:
      return "lower-case token";
    case kTrimToken:
      return "trim token";
    case kSubstringToken:
      return "substring token";
    default:
      return nullptr;
  }
}

// The text of a text command, prepared as the text-argument reader does: quoted parts and
// delimited tokens, each of which must close before the end of the line.
void CheckTextQuotes(Text line, size_t pos, size_t i, Findings& f) {
  // Each round steps over blanks and then one quoted part or one delimited token. The first
  // unclosed part ends the check, as it takes up the rest of the line.
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) return;
    const uint8_t c = line[pos];
    if (c == '"' || c == '\'') {
      // Only the same quote character closes the part, so an apostrophe may stand inside double
      // quotes.
      const auto close =
          std::find(line.begin() + static_cast<std::ptrdiff_t>(pos) + 1, line.end(), c);
      if (close == line.end()) {
        f.Add(i, pos, line.size(), Kind::kUnclosedQuote,
              "this quote is never closed: the text runs to the end of the line");
        return;
      }
      pos = static_cast<size_t>(close - line.begin()) + 1;
      continue;
    }
    const char* token = TextTokenName(c);
    if (token == nullptr) return;
    if (pos + 1 >= line.size()) {
      f.Add(i, pos, line.size(), Kind::kUnclosedToken,
            std::string("the ") + token + " '" + Shown(c) + "' ends the line: it has no delimiter");
      return;
    }
    // Whatever byte follows the token is its delimiter, and its text runs to the next such byte.
    // With the token at 0 and '/' at 1 and 4, the text is bytes 2 and 3 and reading goes on at 5.
    const uint8_t delimiter = line[pos + 1];
    const auto close =
        std::find(line.begin() + static_cast<std::ptrdiff_t>(pos) + 2, line.end(), delimiter);
    if (close == line.end()) {
      f.Add(i, pos, line.size(), Kind::kUnclosedToken,
            std::string("the ") + token + " '" + Shown(c) + "' has no closing delimiter '" +
                Shown(delimiter) + "': its text runs to the end of the line");
      return;
    }
    if (c == kSubstringToken) return;  // its start and length follow; the rest is not read here
    pos = static_cast<size_t>(close - line.begin()) + 1;
  }
}

// The text starts after the sub-letter and two arguments. The reader keeps its own cursor, so
// these calls must be made in this order before the cursor is taken.
void CheckTextCommand(Text line, size_t i, Findings& f) {
  LineArguments args(line);
  args.SubLetter();
  args.Next();
  args.Next();
  CheckTextQuotes(line, std::min(args.cursor(), line.size()), i, f);
}

// Applies to the fill form alone, whose text comes after four arguments. Only a quote that opens
// the text is checked, and the size test must come before the byte is read.
void CheckFillQuote(Text line, size_t i, Findings& f) {
  LineArguments args(line);
  if (args.SubLetter() != rt::kFrameFill) return;
  for (int k = 0; k < 4; ++k) args.Next();
  const size_t pos = args.cursor();
  if (pos < line.size() && (line[pos] == '"' || line[pos] == '\'') &&
      std::find(line.begin() + static_cast<std::ptrdiff_t>(pos) + 1, line.end(), line[pos]) ==
          line.end()) {
    f.Add(i, pos, line.size(), Kind::kUnclosedQuote,
          "this quote is never closed: the fill text runs to the end of the line");
  }
}

// --- banner fonts ---

std::string FontList(uint8_t mask) {
  // Base font n is bit n - 1 of the mask, so mask 3 reads "1, 2".
  std::string list;
  for (int font = 1; font <= rt::kBaseFontCount; ++font) {
    if ((mask & (1u << (font - 1))) == 0) continue;
    if (!list.empty()) list += ", ";
    list += std::to_string(font);
  }
  return list.empty() ? "none" : list;
}

// A font number without a literal value is passed over. Otherwise the number is reduced to its
// base font, and that font's bit is tested; base fonts count from one, hence the shift by base -
// 1.
void CheckFont(const LineArguments::Value& font, size_t i, const CheckSetting& setting,
               Findings& f) {
  const std::optional<uint16_t> number = font.Literal();
  if (!number) return;
  const uint8_t base = rt::StyleOfFontNumber(*number).base_font;
  const uint8_t mask = setting.program->options.font_mask;
  if ((mask & (1u << (base - 1))) != 0) return;
  f.Add(i, font.byte, font.end, Kind::kMissingFont,
        "font " + std::to_string(*number) + " draws with base font " + std::to_string(base) +
            ", which this program lacks (its base fonts: " + FontList(mask) +
            "): the banner draws nothing");
}

void CheckBannerFont(Text line, size_t i, const CheckSetting& setting, Findings& f) {
  LineArguments args(line);
  // The font is the third field of a '4' line and the fourth of a '2' line; the loop keeps the
  // last value read. Callers must pass only these two commands.
  const int fields = line[0] == '4' ? 3 : 4;
  LineArguments::Value font;
  for (int k = 0; k < fields; ++k) font = args.Next();
  if (line[0] == '2') {
    // The marquee reads the font once more at the start of its text.
    const LineArguments::Value again = args.Next();
    // When the second reading is left out, the font from the fourth field stays in force.
    if (again.given) font = again;
  }
  CheckFont(font, i, setting, f);
}

// --- viewer files ---

// The file name of a viewer line: the first word once every '/' and the character after it
// are blanked, as the viewer takes it.
std::string ViewerName(Text line) {
  // The start-at form has two arguments before the file name, which must be stepped over or the
  // first would be taken for the name.
  LineArguments args(line);
  if (args.SubLetter() == rt::kViewerStartAt) {
    args.Next();
    args.Next();
  }
  std::string rest(line.begin() + static_cast<std::ptrdiff_t>(std::min(args.cursor(), line.size())),
                   line.end());
  for (size_t pos = 0; pos < rest.size(); ++pos) {
    if (rest[pos] != rt::kViewerOptionMark) continue;
    rest[pos] = ' ';
    // Moving `pos` on here means the blanked character cannot start an option of its own: "//a"
    // becomes two blanks and "a", so the name is "a".
    if (pos + 1 < rest.size()) rest[++pos] = ' ';
  }
  const size_t begin = rest.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  size_t end = begin;
  while (end < rest.size() && static_cast<uint8_t>(rest[end]) > ' ') ++end;
  return rest.substr(begin, end - begin);
}

// Up to one byte more than the viewer reads, or nothing when the file does not open.
std::optional<std::string> ReadDriveFile(const CheckSetting& setting, const std::string& name) {
  std::error_code ec;
  // The error code overload does not throw, so a drive root that is missing or unreadable ends as
  // a file that does not open.
  if (!std::filesystem::is_directory(setting.drive_root, ec)) return std::nullopt;
  const std::unique_ptr<pc::Drive> drive = pc::MakeHostDrive(setting.drive_root, setting.cwd);
  std::vector<std::string> components;
  if (pc::ResolveDosName(name, drive->CurrentDirectory(), components) != pc::DosError::kNone) {
    return std::nullopt;
  }
  pc::DosError error = pc::DosError::kNone;
  const std::unique_ptr<pc::OpenFile> file = drive->Open(components, &error);
  if (file == nullptr) return std::nullopt;
  // The extra byte lets the caller tell a file that is too long from one that fits exactly,
  // without reading all of it.
  std::string bytes(rt::viewer::kMaxFileBytes + 1u, '\0');
  size_t got = 0;
  // A read may return fewer bytes than asked for, so it repeats until the buffer is full. A failed
  // read ends the loop like the end of the file, and the bytes read so far are kept.
  while (got < bytes.size()) {
    const std::optional<uint32_t> n = file->Read(reinterpret_cast<uint8_t*>(bytes.data()) + got,
                                                 static_cast<uint32_t>(bytes.size() - got));
    if (!n || *n == 0) break;
    got += *n;
  }
  bytes.resize(got);
  return bytes;
}

void CheckViewerFile(Text line, size_t i, const CheckSetting& setting, Findings& f) {
  const std::string name = ViewerName(line);
  if (name.empty()) {
    f.Add(i, 0, line.size(), Kind::kMissingFile, "the viewer line names no file: it shows nothing");
    return;
  }
  const Text shown(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  const std::optional<std::string> bytes = ReadDriveFile(setting, name);
  // The name is a run of bytes copied unchanged from the line, so the search finds it; the range
  // marks its first occurrence.
  const size_t at = static_cast<size_t>(
      std::search(line.begin(), line.end(), shown.begin(), shown.end()) - line.begin());
  if (!bytes) {
    f.Add(i, at, at + name.size(), Kind::kMissingFile,
          "the viewer's file " + Quoted(shown) + " is not on the drive: it shows nothing");
    return;
  }
  // No return follows, so a file can be reported both as too long and for its line ends.
  if (bytes->size() > rt::viewer::kMaxFileBytes) {
    f.Add(i, at, at + name.size(), Kind::kLongFile,
          "the viewer's file " + Quoted(shown) + " is longer than the " +
              std::to_string(rt::viewer::kMaxFileBytes) +
              " bytes the viewer reads: the rest is not shown");
  }
  // A file with neither kind of line end passes, as does one with at least one carriage return in
  // the bytes read.
  if (bytes->find('\r') == std::string::npos && bytes->find('\n') != std::string::npos) {
    f.Add(i, at, at + name.size(), Kind::kLineFeeds,
          "the lines of the viewer's file " + Quoted(shown) +
              " end in line feeds only: the viewer counts carriage returns, so it is one "
              "long line");
  }
}

}  // namespace

// Makes the name rule usable outside this unnamed namespace, so that other callers take the same
// name as the check. The result is empty when the line names no file.
std::string ViewerFileName(Text line) { return ViewerName(line); }

void CheckLine(const Script& script, size_t i, const CheckSetting& setting, Findings& f) {
  const Text line = script.line(i);
  // Must come first: the checks below read the line's first byte without testing its size.
  if (line.empty()) {
    f.Add(i, 0, 0, Kind::kEmptyLine, "an empty line does nothing");
    return;
  }
  if (IsEndLine(line)) return;
  CheckForms(line, i, f);
  CheckLetter(line, i, setting, f);
  CheckLabelTwice(script, line, i, f);
  CheckBranchTarget(script, line, i, f);
  // From here on arguments are read by position, and an expansion could shift or replace them.
  if (line[0] == '\\' || HasExpansion(line)) return;
  CheckNumericTokens(line, i, f);
  // An unknown letter found by CheckLetter does not stop the line, so these argument checks run
  // even when the program has no module for the command.
  switch (line[0]) {
    case 'N':
      return CheckTextCommand(line, i, f);
    case '5':
      return CheckFillQuote(line, i, f);
    case '2':
    case '4':
      return CheckBannerFont(line, i, setting, f);
    case 'g':
      return CheckViewerFile(line, i, setting, f);
    default:
      return;
  }
}

}  // namespace check
