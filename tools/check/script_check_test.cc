#include "tools/check/script_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"

namespace check {
namespace {

namespace fs = std::filesystem;

// A drive with a viewer file of each kind.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    drive_ = fs::temp_directory_path() / ("script_check_test_" + std::to_string(::getpid()));
    fs::create_directories(drive_);
    // The three files differ in what the viewer check looks at: proper line ends, line feeds
    // without carriage returns, and 70000 bytes, more than the 65535 the viewer reads.
    Write("GOOD.TXT", "line one\r\nline two\r\n");
    Write("LF.TXT", "line one\nline two\n");
    Write("BIG.TXT", std::string(70000, 'x'));
    // Without the modules the program would handle no letters and have no text reader or fonts,
    // and the expected reports depend on all three.
    rt::InstallFullModuleSet(program_);
  }
  void TearDown() override { fs::remove_all(drive_); }

 public:
  void Write(const std::string& name, const std::string& text) {
    // Binary mode writes the line ends as given. A translated line feed would spoil the file that
    // must have no carriage returns.
    std::ofstream(drive_ / name, std::ios::binary) << text;
  }

  // The findings for `lines` followed by the end line, one "LINE:COL: kind: what" each.
  std::string Check(const std::string& lines) {
    // Public because ExpectFindings, a free function, calls it.
    std::vector<uint8_t> image;
    std::string error;
    // The end line is added here, so cases leave it out and their line numbers are those of the
    // text they give. A failed build shows the builder's message, but the function carries on.
    EXPECT_TRUE(rt::BuildScriptImage(lines + "\nQUIT\n", "t.script", image, error)) << error;
    // The drive's root is also the current directory, so the cases can name viewer files without a
    // path.
    const CheckSetting setting{&program_, drive_, drive_};
    std::string out;
    for (const Finding& f : CheckScript(image, setting)) {
      // The file name "t" and its colon take two characters. Cutting them leaves the report
      // starting at the line number.
      out += FormatFinding("t", f).substr(2) + "\n";
    }
    return out;
  }

 private:
  fs::path drive_;
  rt::ProgramAssembly program_;
};

// Lines of the script are separated by \n, and each expected finding ends with one, as Check
// builds them.
struct Case {
  std::string lines, findings;
};

// Declared ahead of the tests that use it; the body stands at the end.
void ExpectFindings(CheckTest& t, const std::vector<Case>& cases);

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(CheckTest, ErrorsAreWhatCanNeverBeMeant) {
  const std::vector<Case> cases = {
      {"xA",
       "1:1: error: no command module handles the letter 'x': the line does nothing "
       "[unknown-letter]\n"},
      {"=B\n█",
       "2:1: error: no command module handles the letter '█': the line does nothing "
       "[unknown-letter]\n"},
      {"BE",
       "1:2: error: 'BE' is not a form of the branch command (BA, BB, BC or BD) [sub-letter]\n"},
      {"B", "1:1: error: the branch command needs a sub-letter: BA, BB, BC or BD [sub-letter]\n"},
      {"WC", "1:2: error: 'WC' is not a form of the break-mode command (WA or WB) [sub-letter]\n"},
      {"BAnowhere", "1:3: error: no label \"nowhere\" for this jump [missing-label]\n"},
      {"BBnowhere", "1:3: error: no label \"nowhere\" for this call [missing-label]\n"},
      {"BCnowhere", "1:3: error: no label \"nowhere\" for this default label [missing-label]\n"},
      // Names match as the branch command matches them: without case, the whole name, or
      // the whole text behind the ':' with its blanks.
      {":Start here\n:12\nBAstart here\nBASTART\nBA12\nBAstar\nBA1\nBAstart  here",
       "4:1: warning: no flow reaches lines 4 to 8 [unreachable]\n"
       "6:3: error: no label \"star\" for this jump [missing-label]\n"
       "7:3: error: no label \"1\" for this jump [missing-label]\n"
       "8:3: error: no label \"start  here\" for this jump [missing-label]\n"},
      // Bytes compare with bit 5 cleared, so "!" (21h) finds "☺" (01h), as a run does.
      {":a☺\nBAa!", ""},
      // A name built by expansion is not known; BC takes its name as it stands.
      {"BA%1\n:x", ""},
      {"BC%1\n:x", "1:3: error: no label \"%1\" for this default label [missing-label]\n"},
      {"BD",
       "1:1: error: a return with no call pending, reached from the first line: the program "
       "ends with \"Hit RETURN or DONTRETURN while not in subroutine\" [stray-return]\n"},
      {"BAsub\n:sub\nBDB",
       "3:1: error: a drop with no call pending, reached from the first line: the program ends "
       "with \"Hit RETURN or DONTRETURN while not in subroutine\" [stray-return]\n"},
      // A call's return, and a drop followed by a return that then has no call left.
      {"BBsub\nQ\n:sub\nBD", ""},
      {"BBsub\nQ\n:sub\nBDB\nBD",
       "5:1: error: a return with no call pending, reached from the first line: the program "
       "ends with \"Hit RETURN or DONTRETURN while not in subroutine\" [stray-return]\n"},
      // Behind a computed jump the calls pending are not known.
      {"BA%1\n:x\nBD", ""},
  };
  ExpectFindings(*this, cases);
}

TEST_F(CheckTest, PositionsOutsideThePageOrWindow) {
  const std::vector<Case> cases = {
      {"NA25,0,x",
       "1:3: warning: row 25 is below the 80 × 25 page: the text draws nothing [outside-window]\n"},
      {"NA1,80,x",
       "1:5: warning: column 80 is past the right edge of the 80 × 25 page: the text draws "
       "nothing [outside-window]\n"},
      {"NA0,75,abcdefgh",
       "1:8: warning: the text runs past the right edge of the 80 × 25 page: 3 characters are "
       "cut [cut-text]\n"},
      {"NA0,,abcdefgh\nNA,+0,x\nNA0,74,\"abcdef\"", ""},
      {"`11,1,10,3\nNA3,0,x",
       "2:3: warning: row 3 is below the 10 × 3 window of line 1: the text draws nothing "
       "[outside-window]\n"},
      {"`11,1,10,3\nNA0,8,xyz",
       "2:7: warning: the text runs past the right edge of the 10 × 3 window of line 1: 1 "
       "character is cut [cut-text]\n"},
      // Closed again, and a window whose arguments are computed: only the page is known.
      {"`11,1,10,3\n`2\nNA3,0,x", ""},
      {"`11,1,°H,3\nNA3,0,x\nNA25,0,x",
       "3:3: warning: row 25 is below the 80 × 25 page: the text draws nothing [outside-window]\n"},
      {"5A20,0,10,6,1",
       "1:11: warning: the frame's bottom row 25 is below the 80 × 25 page: its lower rows are "
       "cut [outside-window]\n"},
      {"5B0,75,4,2,1",
       "1:8: warning: the frame reaches past the right edge of the 80 × 25 page: it is cut "
       "[outside-window]\n"},
      {"KA20,0,10,8,1",
       "1:11: warning: the menu's 8 rows from row 20 reach below the 80 × 25 page "
       "[outside-window]\n"},
      {"KA0,0,30,2,3,,5",
       "1:7: warning: the menu's bar in its last column ends at column 84, past the right edge "
       "of the 80 × 25 page [outside-window]\n"},
      {"KA0,0,30,2,3,,15", ""},
      {"`130,85,10,3",
       "1:3: warning: top row 30 is below the 80 × 25 page: the window opens at row 24 "
       "[outside-page]\n"
       "1:6: warning: left column 85 is past the 80 × 25 page: the window opens at column 79 "
       "[outside-page]\n"
       "1:9: warning: the window reaches past the right edge of the 80 × 25 page: it is cut to "
       "1 column [outside-page]\n"
       "1:12: warning: the window reaches below the 80 × 25 page: it is cut to 1 row "
       "[outside-page]\n"},
      {"`11,,40,5\n20,,45,1,\"AB\"",
       "2:5: warning: the marquee's band, columns 0 to 45, reaches past the right edge of the "
       "40 × 5 window of line 1 [outside-window]\n"},
      {"`11,,40,5\n23,,30,3,\"AB\"",
       "2:2: warning: the marquee's 7 rows from row 3 reach below the 40 × 5 window of line 1 "
       "[outside-window]\n"},
      {"`11,,40,5\n45,,4,x",
       "2:2: warning: row 5 is below the 40 × 5 window of line 1: the banner draws nothing "
       "[outside-window]\n"},
      {">A,30,90",
       "1:4: warning: row 30 is below the 80 × 25 page: the cursor leaves it [outside-page]\n"
       "1:7: warning: column 90 is past the 80 × 25 page: the cursor leaves it [outside-page]\n"},
  };
  ExpectFindings(*this, cases);
}

TEST_F(CheckTest, TextThatIsLostOrSwallowed) {
  const std::string long_text(260, 'y');
  const std::vector<Case> cases = {
      {"NA1,1,50%",
       "1:9: warning: this '%' has no closing '%': it and the rest of the line expand to nothing "
       "(write '~' for a percent sign) [lone-percent]\n"},
      {"NA1,1,50% off 20% on",
       "1:9: warning: this '%' starts the environment name \" off 20\", which holds a blank: the "
       "text up to the next '%' expands to its value (write '~' for a percent sign) "
       "[blank-in-name]\n"},
      {"NA1,1,%1 %?@% %°A% %PATH% %%x 50~", ""},
      {"NA1,1,\"abc",
       "1:7: warning: this quote is never closed: the text runs to the end of the line "
       "[unclosed-quote]\n"},
      {"NA1,1,'ab' ·|xy",
       "1:12: warning: the lower-case token '·' has no closing delimiter '|': its text runs to "
       "the end of the line [unclosed-token]\n"},
      {"5F,,,,'ab",
       "1:7: warning: this quote is never closed: the fill text runs to the end of the line "
       "[unclosed-quote]\n"},
      {"AA■abc",
       "1:3: warning: the length token '■' has no closing '≈': it reads to the end of the line "
       "[unclosed-token]\n"},
      {"AA²ab≈",
       "1:3: warning: the position token '²' has no closing '≈': it reads to the end of the "
       "line [unclosed-token]\n"},
      {"\\" + long_text,
       "1:256: warning: the line expands to at least 261 characters: the expanded line holds "
       "255, the rest is dropped [long-line]\n"},
  };
  ExpectFindings(*this, cases);
}

TEST_F(CheckTest, FontsFilesFlowAndLabels) {
  const std::vector<Case> cases = {
      {"41,,2,AB",
       "1:5: warning: font 2 draws with base font 2, which this program lacks (its base fonts: "
       "1, 3, 4): the banner draws nothing [missing-font]\n"},
      {"212,,70,5,\"AB\"",
       "1:9: warning: font 5 draws with base font 5, which this program lacks (its base fonts: "
       "1, 3, 4): the banner draws nothing [missing-font]\n"},
      {"41,,11,AB\n41,,0,AB", ""},
      {"gAGOOD.TXT\ngBgood.txt /S", ""},
      {"gAMISSING.TXT",
       "1:3: warning: the viewer's file \"MISSING.TXT\" is not on the drive: it shows nothing "
       "[missing-file]\n"},
      {"gALF.TXT",
       "1:3: warning: the lines of the viewer's file \"LF.TXT\" end in line feeds only: the "
       "viewer counts carriage returns, so it is one long line [line-feeds]\n"},
      {"gABIG.TXT /S",
       "1:3: warning: the viewer's file \"BIG.TXT\" is longer than the 65535 bytes the viewer "
       "reads: the rest is not shown [long-file]\n"},
      {"gA/Q", "1:1: warning: the viewer line names no file: it shows nothing [missing-file]\n"},
      {"Q\n=B", "2:1: warning: no flow reaches this line [unreachable]\n"},
      {"BAend\n=B\n=B\n:end", "2:1: warning: no flow reaches lines 2 to 3 [unreachable]\n"},
      // Comments and empty lines do nothing, so no flow needs to reach them: a run of
      // unreached lines is told from its first line that would do something to its last.
      {"BAend\n\\ why\n=B\n\\ and\n=B\n\\ after\n:end",
       "3:1: warning: no flow reaches lines 3 to 5 [unreachable]\n"},
      {"BAend\n\\ a note\n\\ another\n:end\n=B\nQ\n\\ the subroutines follow", ""},
      {"Q\n\n=B",
       "2:1: warning: an empty line does nothing [empty-line]\n"
       "3:1: warning: no flow reaches this line [unreachable]\n"},
      {":a\n:A more words",
       "2:2: warning: the label \"A\" is defined twice: branches find the first one, at line 1 "
       "[twice-defined]\n"},
      {"=B\n\n=B", "2:1: warning: an empty line does nothing [empty-line]\n"},
  };
  ExpectFindings(*this, cases);
}

// A call carries the caller's windows into the subroutine and the windows at its returns
// back behind the call, along every path.
TEST_F(CheckTest, WindowsFollowCallsAndReturns) {
  const std::vector<Case> cases = {
      // A menu loop that calls a subroutine keeps its window known.
      {"=B\n:l\n`18,22,36,8\nNA9,4,x\n`3\nBBs\nBAl\n:s\nAA\nBD",
       "4:3: warning: row 9 is below the 36 × 8 window of line 3: the text draws nothing "
       "[outside-window]\n"},
      // A subroutine that opens a window returns with it open; one that closes all, without.
      {"BBopen\nNA5,0,x\nQ\n:open\n`11,1,10,3\nBD",
       "2:3: warning: row 5 is below the 10 × 3 window of line 5: the text draws nothing "
       "[outside-window]\n"},
      {"`11,1,10,3\nBBclose\nNA5,0,x\nQ\n:close\n`3\nBD", ""},
      // Each call gets back what it gave: the window at the first, the page at the second.
      {"`11,1,10,3\nBBs\nNA5,0,x\n`2\nBBs\nNA5,0,x\nQ\n:s\nAA\nBD",
       "3:3: warning: row 5 is below the 10 × 3 window of line 1: the text draws nothing "
       "[outside-window]\n"},
      // Returns with different windows: behind the call only the page is known.
      {"`11,1,10,3\nBBs\nNA5,0,x\nNA30,0,x\nQ\n:s\nBA%1\n:x\n`3\n:y\nBD",
       "4:3: warning: row 30 is below the 80 × 25 page: the text draws nothing "
       "[outside-window]\n"},
      // A drop goes on in the caller's flow with the subroutine's windows.
      {"BBs\nQ\n:s\n`11,1,10,3\nBDB\nNA5,0,x\nQ",
       "6:3: warning: row 5 is below the 10 × 3 window of line 4: the text draws nothing "
       "[outside-window]\n"},
      // A computed command may be a call: behind it the windows are not known.
      {"`11,1,10,3\n%1\nNA5,0,x", ""},
      // Recursion that opens a window each time ends the walk.
      {"BBr\nQ\n:r\n`1+0,+1,70,20\nBBr\n`6\nBD", ""},
      // A subroutine whose lines lie apart, reached far ahead and then back before its
      // label, draws in the window of its call on all of them.
      {"`11,1,10,3\nBBs\nQ\n:b\nNA5,0,x\nBD\n:s\nNA7,0,z\nBAf\n" + Repeated("\\ gap\n", 20) +
           ":f\nNA6,0,y\nBAb",
       "5:3: warning: row 5 is below the 10 × 3 window of line 1: the text draws nothing "
       "[outside-window]\n"
       "8:3: warning: row 7 is below the 10 × 3 window of line 1: the text draws nothing "
       "[outside-window]\n"
       "31:3: warning: row 6 is below the 10 × 3 window of line 1: the text draws nothing "
       "[outside-window]\n"},
  };
  ExpectFindings(*this, cases);
}

// "\\ check: allow KIND..." keeps warnings of those kinds on the next line that is not a
// directive out of the findings; what a directive cannot mean is itself a warning.
TEST_F(CheckTest, DirectivesAllowWarningsOnTheNextLine) {
  const std::string kinds =
      "(the kinds: missing-font, outside-window, cut-text, outside-page, lone-percent, "
      "blank-in-name, unclosed-quote, unclosed-token, long-line, missing-file, long-file, "
      "line-feeds, unreachable, twice-defined, empty-line, bad-directive)";
  const std::vector<Case> cases = {
      {"\\ check: allow outside-window\nNA30,0,x", ""},
      // Several kinds, with blanks or commas; stacked directives; leading blanks.
      {"\\ check: allow lone-percent, cut-text\nNA0,75,abcdefgh 50%", ""},
      {"\\check: allow cut-text\n\\   check: allow lone-percent\nNA0,75,abcdefgh 50%", ""},
      // Only the next line, only the kinds named.
      {"\\ check: allow outside-window\n=B\nNA30,0,x",
       "3:3: warning: row 30 is below the 80 × 25 page: the text draws nothing "
       "[outside-window]\n"},
      {"\\ check: allow cut-text\nNA30,0,x",
       "2:3: warning: row 30 is below the 80 × 25 page: the text draws nothing "
       "[outside-window]\n"},
      // A run of unreached lines is allowed where it is told: at its first line.
      {"BAend\n\\ check: allow unreachable\n=B\n=B\n:end", ""},
      {"\\ Check: a comment, not a directive\n=B", ""},
      {"\\ check: allow no-such\n=B",
       "1:16: warning: \"no-such\" is no kind of warning " + kinds + " [bad-directive]\n"},
      {"\\ check: allow missing-label\nBAnowhere",
       "1:16: warning: \"missing-label\" is a kind of error, which no directive allows "
       "[bad-directive]\n"
       "2:3: error: no label \"nowhere\" for this jump [missing-label]\n"},
      {"\\ check: alow cut-text\n=B",
       "1:3: warning: a directive reads \"check: allow KIND...\": this one is ignored "
       "[bad-directive]\n"},
      {"\\ check: allow\n=B",
       "1:3: warning: this directive names no kind to allow " + kinds + " [bad-directive]\n"},
  };
  ExpectFindings(*this, cases);
}

// The JSON form is valid JSON for any file name: quotes, backslashes and control
// characters escaped, a byte that is not UTF-8 written as the text \\xNN.
TEST(FindingJson, EscapesWhatJsonCannotHoldAsItStands) {
  const Finding f{2, 5, 9, Kind::kMissingFile, "the viewer's file \"A\\B\" is not on the drive"};
  EXPECT_EQ(FormatFindingJson("dir\\x\x7F\x01\xFF\xC3\xA9.script", f),
            "{\"file\":\"dir\\\\x\\u007f\\u0001\\\\xFF\xC3\xA9.script\",\"line\":2,"
            "\"column\":5,\"end_column\":9,\"severity\":\"warning\",\"kind\":\"missing-file\","
            "\"message\":\"the viewer's file \\\"A\\\\B\\\" is not on the drive\"}");
}

// The reference's table of kinds lists each kind the checker has, with its severity, and
// the line (or lines, "`A` and then `B`") its last column begins with gives that kind.
TEST_F(CheckTest, TheReferenceListsEveryKindWithALineThatGivesIt) {
  const char* dir = std::getenv("TEXTSTAGE_SOURCE_DIR");
  ASSERT_NE(dir, nullptr);
  std::ifstream in(fs::path(dir) / "docs" / "language.md");
  std::string line;
  while (std::getline(in, line) && line != "| kind | of | a line that gives it |") {
  }
  ASSERT_TRUE(in) << "no table of kinds in docs/language.md";
  std::getline(in, line);  // | --- | ...
  std::set<std::string> listed;
  while (std::getline(in, line) && line.starts_with("| `")) {
    std::vector<std::string> cells;
    std::istringstream row(line.substr(2));
    for (std::string cell; std::getline(row, cell, '|');) {
      cells.push_back(cell.substr(cell.find_first_not_of(' ')));
      cells.back().erase(cells.back().find_last_not_of(' ') + 1);
    }
    ASSERT_EQ(cells.size(), 3u) << line;
    const std::string kind = cells[0].substr(1, cells[0].size() - 2);
    listed.insert(kind);
    const std::optional<Kind> known = KindNamed(kind);
    ASSERT_TRUE(known.has_value()) << "the reference lists a kind the checker lacks: " << kind;
    EXPECT_EQ(cells[1], SeverityOf(*known) == Severity::kError ? "error" : "warning") << kind;
    std::string lines, rest = cells[2];
    while (rest.starts_with("`")) {
      const size_t close = rest.find('`', 1);
      lines += (lines.empty() ? "" : "\n") + rest.substr(1, close - 1);
      rest = rest.substr(close + 1);
      if (!rest.starts_with(" and then `")) break;
      rest = rest.substr(10);
    }
    if (lines.empty()) continue;  // a line the table describes in words
    const std::string found = Check(lines);
    EXPECT_NE(found.find("[" + kind + "]\n"), std::string::npos)
        << lines << " gives " << (found.empty() ? "nothing" : found);
  }
  for (size_t k = 0; k < kKindCount; ++k) {
    const std::string kind(KindName(static_cast<Kind>(k)));
    EXPECT_TRUE(listed.contains(kind)) << "the reference lacks the kind " << kind;
  }
}

void ExpectFindings(CheckTest& t, const std::vector<Case>& cases) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every failing case, and the
  // script lines are printed to tell which one it was.
  for (const Case& c : cases) EXPECT_EQ(t.Check(c.lines), c.findings) << c.lines;
}

}  // namespace
}  // namespace check
