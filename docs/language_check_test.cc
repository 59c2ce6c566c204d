// Holds docs/language.md against the program: its index of forms lists exactly the command
// letters of the full module set (the CommandTable), the sub-letters, viewer options,
// operators, tokens and '%' forms that the modules' own constants name, and nothing else;
// every form of the index has its entry in the body; and every code block is either a
// script that a test runs (an example, or a case under docs/cases) or a screen taken from
// such a case's expected dump.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cp437.h"
#include "runtime/core/arguments.h"
#include "runtime/core/branch.h"
#include "runtime/core/cursor_commands.h"
#include "runtime/core/modules.h"
#include "runtime/core/runtime_state.h"
#include "runtime/drawing/frames.h"
#include "runtime/drawing/windows.h"
#include "runtime/input/file_viewer.h"
#include "runtime/input/menu_command.h"
#include "runtime/input/pause_command.h"
#include "runtime/values/colour_command.h"
#include "runtime/values/line_expander.h"
#include "runtime/values/text.h"

namespace {

namespace fs = std::filesystem;

// Every path of the tests starts here. Without the variable they must run from the top of the
// source tree.
fs::path SourceDir() {
  const char* dir = std::getenv("TEXTSTAGE_SOURCE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(".");
}

// Binary mode keeps the bytes as stored. A file that can't be opened gives an empty string, not an
// error, so callers check for existence or for the content they need.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A newline at the end adds no empty line: "a\nb\n" and "a\nb" both give two lines, so a
// comparison of lines does not see that difference.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A code page 437 byte as the reference writes it.
std::string Glyph(uint8_t byte) {
  std::string out;
  pc::AppendUtf8(out, pc::kCp437ToUnicode[byte]);
  return out;
}

std::string Form(std::string_view head, uint8_t byte) { return std::string(head) + Glyph(byte); }

// kind -> forms, as the program has them.
using Forms = std::map<std::string, std::set<std::string>>;

// The form is the command letter with the sub-letter behind it, so equal sub-letters of two
// commands stay apart in the set.
void AddSubLetters(Forms& forms, char letter, std::span<const uint8_t> subs) {
  for (const uint8_t s : subs) forms["sub-letter"].insert(Form(std::string(1, letter), s));
}
void AddSubLetters(Forms& forms, char letter, std::string_view subs) {
  for (const char s : subs) {
    forms["sub-letter"].insert(Form(std::string(1, letter), static_cast<uint8_t>(s)));
  }
}

// The expected side comes from the assembled program and the modules' constants, so a letter or
// constant added there fails the index test until the document has it too. Only the few literal
// forms below must be kept in step by hand.
Forms ProgramForms() {
  Forms forms;
  rt::ProgramAssembly program;
  rt::InstallFullModuleSet(program);
  for (int slot = 0; slot < rt::kCommandSlots; ++slot) {
    const auto letter = static_cast<uint8_t>(rt::kFirstCommandLetter + slot);
    // A slot without a command gives no form, so the index must not list its letter.
    if (program.commands.Find(letter) != nullptr) forms["letter"].insert(Glyph(letter));
  }
  // The two kinds of line the loop recognises before dispatch: the comment and the end line.
  forms["line"] = {"\\", "QU"};

  AddSubLetters(forms, 'B', rt::kBranchSubLetters);
  // This form has two letters before its last byte, so it can't go through AddSubLetters, which
  // puts a single letter in front.
  forms["sub-letter"].insert(Form("BD", rt::kBranchDrop));
  AddSubLetters(forms, 'W', rt::kBreakModes);
  AddSubLetters(forms, '>', rt::kCursorSubLetters);
  AddSubLetters(forms, 'N', rt::kTextSubLetters);
  AddSubLetters(forms, '=', rt::kColourSubLetters);
  AddSubLetters(forms, 'A', rt::kPauseSubLetters);
  AddSubLetters(forms, 'K', rt::kMenuSubLetters);
  AddSubLetters(forms, 'g', rt::kViewerSubLetters);
  AddSubLetters(forms, '5', rt::kFrameSubLetters);
  AddSubLetters(forms, '`', rt::kWindowSubDigits);
  for (const uint8_t o : rt::kViewerOptions) forms["option"].insert(Form("/", o));

  for (const uint8_t op : rt::kArgumentOperators) forms["operator"].insert(Glyph(op));
  for (const uint8_t t : rt::kOperandTokens) forms["token"].insert(Glyph(t));
  for (const uint8_t t : rt::kTextTokens) forms["token"].insert(Glyph(t));
  forms["token"].insert(Glyph(rt::kPercentStandIn));

  for (char digit = '0'; digit <= '9'; ++digit) forms["expansion"].insert(std::string("%") + digit);
  for (const char c : rt::kSystemValueLetters) {
    forms["expansion"].insert(std::string("%?") + c + "%");
  }
  // The c here and the NAME below are literal placeholder text: the index must write them in just
  // this way, once for all variables and names.
  forms["expansion"].insert(Form("%", rt::kVariableToken) + "c%");
  forms["expansion"].insert("%%");
  forms["expansion"].insert("%NAME%");
  return forms;
}

// The text of a markdown inline code span in a table cell: `x` or `` x ``.
std::string CodeSpan(std::string cell) {
  while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
  while (!cell.empty() && cell.back() == ' ') cell.pop_back();
  // Tested before the single backtick, which would also match and leave the inner marks in the
  // form. A cell "`` ` ``" has 7 characters and gives the one in the middle. The minimum of 6
  // keeps the opening and closing marks from sharing a blank, where the size minus 6 would wrap
  // round.
  if (cell.size() >= 6 && cell.starts_with("`` ") && cell.ends_with(" ``")) {
    return cell.substr(3, cell.size() - 6);
  }
  // The minimum of 2 keeps a lone backtick from counting as both its own opening and closing mark.
  if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') {
    return cell.substr(1, cell.size() - 2);
  }
  // Empty means that the cell is no code span; ReadReference drops such a row.
  return "";
}

// An index_begin of 0 means that no index was found, so its heading can't be the document's first
// line. index_end is one past the section's last line.
struct Reference {
  std::vector<std::string> lines;
  size_t index_begin = 0, index_end = 0;  // the lines of the index section
  Forms index;
};

Reference ReadReference() {
  Reference ref;
  ref.lines = Lines(ReadFile(SourceDir() / "docs/language.md"));
  for (size_t i = 0; i < ref.lines.size(); ++i) {
    if (ref.lines[i].starts_with("## ") &&
        ref.lines[i].find("Index of forms") != std::string::npos) {
      // Only headings of the second level count: "### " does not start with "## ", so subsections
      // stay inside the index.
      ref.index_begin = i;
    } else if (ref.index_begin != 0 && ref.index_end == 0 && i > ref.index_begin &&
               ref.lines[i].starts_with("## ")) {
      ref.index_end = i;
    }
  }
  // No later section follows, so the index runs to the end of the document.
  if (ref.index_end == 0) ref.index_end = ref.lines.size();
  for (size_t i = ref.index_begin; i < ref.index_end; ++i) {
    const std::string& line = ref.lines[i];
    // Passes over prose, the table's header and its ruling line, whose first cells do not open
    // with a backtick.
    if (!line.starts_with("| `")) continue;
    // For "| `QU` | line | ends |" first is 6 and second is 13, so the form is cut from " `QU`"
    // and the kind is the 4 characters from 9, "line". The kind is not trimmed, so extra padding
    // would make it another kind.
    const size_t first = line.find(" | ", 1);
    const size_t second = first == std::string::npos ? first : line.find(" | ", first + 3);
    // A row needs a column behind the kind, or there is no second separator and it is left out.
    if (second == std::string::npos) continue;
    const std::string form = CodeSpan(line.substr(1, first - 1));
    const std::string kind = line.substr(first + 3, second - first - 3);
    if (!form.empty()) ref.index[kind].insert(form);
  }
  return ref;
}

// Compares both ways, since each loop sees only what the other side lacks. EXPECT lets one run
// report every difference.
TEST(LanguageReference, IndexListsExactlyTheFormsOfTheProgram) {
  const Reference ref = ReadReference();
  ASSERT_NE(ref.index_begin, 0u) << "docs/language.md has no \"Index of forms\" section";
  const Forms program = ProgramForms();
  for (const auto& [kind, forms] : program) {
    for (const std::string& form : forms) {
      // The kind is looked up first because at() throws on a missing key.
      EXPECT_TRUE(ref.index.contains(kind) && ref.index.at(kind).contains(form))
          << "the program accepts the " << kind << " `" << form
          << "`, which the index of docs/language.md lacks";
    }
  }
  for (const auto& [kind, forms] : ref.index) {
    for (const std::string& form : forms) {
      EXPECT_TRUE(program.contains(kind) && program.at(kind).contains(form))
          << "docs/language.md indexes the " << kind << " `" << form
          << "`, which the program does not have";
    }
  }
}

TEST(LanguageReference, EveryIndexedFormHasAnEntryInTheBody) {
  const Reference ref = ReadReference();
  std::string body;
  // The body ends where the index begins, so a form's own row in the index can't serve as its
  // entry, and neither can text behind the index.
  for (size_t i = 0; i < ref.index_begin; ++i) body += ref.lines[i] + "\n";
  for (const auto& [kind, forms] : ref.index) {
    for (const std::string& form : forms) {
      // The backticks belong to the search, so `B` is not found inside `BD`. Either style of code
      // span will do.
      const bool found = body.find("`" + form + "`") != std::string::npos ||
                         body.find("`` " + form + " ``") != std::string::npos;
      EXPECT_TRUE(found) << "the " << kind << " `" << form << "` is indexed but has no entry (as `"
                         << form << "`) in the body";
    }
  }
}

// The character rows of a dump, blanks at their ends dropped, without the blank rows
// above and below.
std::vector<std::string> ScreenRows(const fs::path& dump, int first, int last) {
  const std::vector<std::string> lines = Lines(ReadFile(dump));
  std::vector<std::string> rows;
  // Row r is lines[r + 1], as the dump's first line is no screen row: rows 0 to 24 are lines[1] to
  // lines[25]. A dump that ends early just gives fewer rows, which the comparison then shows.
  for (int r = first; r <= last && static_cast<size_t>(r + 1) < lines.size(); ++r) {
    std::string row = lines[static_cast<size_t>(r + 1)];
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  while (!rows.empty() && rows.front().empty()) rows.erase(rows.begin());
  // Blank rows between others stay, so the document's block must have them as empty lines.
  return rows;
}

// An empty part is refused, since it would match anywhere and let an empty block pass as an
// excerpt.
bool IsRunOfLines(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  if (part.empty() || part.size() > whole.size()) return false;
  // The sum on the left avoids an unsigned subtraction. A part of 3 lines in a whole of 5 is tried
  // at 0, 1 and 2.
  for (size_t at = 0; at + part.size() <= whole.size(); ++at) {
    if (std::equal(part.begin(), part.end(), whole.begin() + static_cast<std::ptrdiff_t>(at))) {
      return true;
    }
  }
  return false;
}

struct Block {
  size_t line;  // 1-based line of the opening fence
  std::string info;
  std::vector<std::string> text;
};

std::vector<Block> CodeBlocks(const std::vector<std::string>& lines) {
  std::vector<Block> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("```")) continue;
    Block block{i + 1, lines[i].substr(3), {}};
    // Stops with i on the closing fence, which the outer loop's step then passes; otherwise that
    // fence would open a new block. A block that is never closed takes the rest of the document.
    for (++i; i < lines.size() && !lines[i].starts_with("```"); ++i) block.text.push_back(lines[i]);
    blocks.push_back(block);
  }
  return blocks;
}

// ```script PATH: the whole of docs/cases/NAME.script, or a run of lines of an example.
// ```screen CASE [ROWS]: the character rows FIRST-LAST (default 0-24) of CASE.dump.
// ```sh and ```text: commands and formats, not scripts.
TEST(LanguageReference, EveryScriptIsRunAndEveryScreenComesFromADump) {
  const fs::path root = SourceDir();
  const std::vector<Block> blocks = CodeBlocks(ReadReference().lines);
  ASSERT_FALSE(blocks.empty());
  for (const Block& b : blocks) {
    std::istringstream info(b.info);
    std::string kind, path, rows;
    // Words that are missing leave their strings empty, so a bare fence has an empty kind and ends
    // at the failure below.
    info >> kind >> path >> rows;
    const std::string where = "docs/language.md:" + std::to_string(b.line) + ": ";
    if (kind == "sh" || kind == "text") continue;
    if (kind == "script") {
      // ASSERT ends the whole test at a missing file, while the EXPECT checks go on to the next
      // block.
      ASSERT_TRUE(fs::exists(root / path)) << where << "no file " << path;
      const std::vector<std::string> file = Lines(ReadFile(root / path));
      // An example may be quoted in part, but its lines must be consecutive and unchanged. A case
      // must be shown whole.
      if (path.starts_with("examples/")) {
        EXPECT_TRUE(IsRunOfLines(b.text, file))
            << where << "the block is not a run of lines of " << path;
      } else {
        EXPECT_TRUE(path.starts_with("docs/cases/"))
            << where << path << " is neither an example nor a case";
        EXPECT_EQ(b.text, file) << where << "the block differs from " << path;
      }
      continue;
    }
    if (kind == "screen") {
      int first = 0, last = 24;
      if (!rows.empty()) {
        // "3-7" gives rows 3 to 7. Without a dash find returns npos, and npos + 1 is 0, so both
        // calls read the whole word and "5" means row 5 alone.
        const size_t dash = rows.find('-');
        first = std::stoi(rows.substr(0, dash));
        last = std::stoi(rows.substr(dash + 1));
      }
      // The fence names the case without its extension.
      const fs::path dump = root / (path + ".dump");
      ASSERT_TRUE(fs::exists(dump)) << where << "no dump " << dump;
      EXPECT_EQ(b.text, ScreenRows(dump, first, last))
          << where << "the screen differs from " << path << ".dump";
      continue;
    }
    // A fence of no known kind fails, so a script can't stay unchecked just because its block is
    // unlabelled.
    ADD_FAILURE() << where << "a code block must say what it is: script PATH, screen CASE, sh or "
                  << "text (it says \"" << b.info << "\")";
  }
}

// The names a cell of the variables table gives: "A", "M N O", "T to Z, `[`", "`\`".
std::vector<char> VariableNames(std::string cell) {
  std::erase(cell, '`');
  std::erase(cell, ',');
  std::vector<std::string> words;
  std::istringstream in(cell);
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<char> names;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "to" && !names.empty() && i + 1 < words.size()) {
      for (char c = static_cast<char>(names.back() + 1); c <= words[i + 1][0]; ++c) {
        names.push_back(c);
      }
      ++i;
    } else if (words[i].size() == 1) {
      names.push_back(words[i][0]);
    }
  }
  return names;
}

// The start value a cell of the table states: a leading decimal number, or hex with an h
// ("17h"); nothing for a value that depends on the run ("the time").
std::optional<int> StatedNumber(const std::string& cell) {
  size_t end = 0;
  while (end < cell.size() && std::isxdigit(static_cast<unsigned char>(cell[end]))) ++end;
  if (end == 0) return std::nullopt;
  if (end < cell.size() && cell[end] == 'h') return std::stoi(cell.substr(0, end), nullptr, 16);
  for (size_t i = 0; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(cell[i]))) return std::nullopt;
  }
  return std::stoi(cell.substr(0, end));
}

// The table of section 4 names every variable once, and each start value it states is the
// one the first line of docs/cases/variables_start.script shows.
TEST(LanguageReference, VariablesStartAsTheTableSays) {
  const std::vector<std::string>& lines = ReadReference().lines;
  std::map<char, std::string> stated;  // variable -> its "at start" cell
  bool in_section = false;
  for (const std::string& line : lines) {
    if (line.starts_with("## ")) in_section = line.starts_with("## 4 Variables");
    if (!in_section || !line.starts_with("| ")) continue;
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream row(line.substr(1));
    while (std::getline(row, cell, '|')) {
      while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
      while (!cell.empty() && cell.back() == ' ') cell.pop_back();
      cells.push_back(cell);
    }
    if (cells.size() < 4 || cells[0] == "var" || cells[0].starts_with("---")) continue;
    for (const char name : VariableNames(cells[0])) {
      EXPECT_FALSE(stated.contains(name)) << "variable " << name << " is in the table twice";
      stated[name] = cells[3];
    }
  }
  for (char name = 'A'; name <= ']'; ++name) {
    EXPECT_TRUE(stated.contains(name)) << "the table of variables lacks " << name;
  }

  std::map<char, int> shown;  // from the case's screen: "A=0 B=8 ..."
  for (const std::string& row :
       ScreenRows(SourceDir() / "docs/cases/variables_start.dump", 0, 24)) {
    std::istringstream words(row);
    for (std::string w; words >> w;) {
      if (w.size() >= 3 && w[1] == '=') shown[w[0]] = std::stoi(w.substr(2));
    }
  }
  ASSERT_EQ(shown.size(), 29u) << "docs/cases/variables_start.dump shows not all 29 variables";
  for (const auto& [name, cell] : stated) {
    const std::optional<int> value = StatedNumber(cell);
    if (!value) continue;
    EXPECT_EQ(*value, shown[name]) << "docs/language.md gives " << name << " the start value \""
                                   << cell << "\"; the first line of a script sees " << shown[name];
  }
}

}  // namespace
