// The loop, the core commands, the cursor and break-mode commands and the start-up.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/run.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;

// The run ends in ExitProgram at the first line, with A still at the 0 that the loop's first-time
// steps gave it, hence status 0. The X of the second line would show at row 0, column 0 if the
// loop went on.
TEST(Loop, LineStartingWithQuIsQuitAndLaterLinesDoNotRun) {
  for (const char* script : {"QUIT\nNA0,0,X\nQUIT\n", "QUestion\nNA0,0,X\nQUIT\n",
                             "Qu\nNA0,0,X\nQUIT\n", "Q anything\nNA0,0,X\nQUIT\n"}) {
    TestRuntime t(testing::InstallBasicModules, script);
    EXPECT_EQ(t.RunScript(), 0) << script;
    EXPECT_NE(t.Char(0, 0), 'X') << script;
  }
}

// AA waits for the key typed ahead and leaves 1Ch, the scan code of Enter, in A; ExitProgram then
// hands the low byte of A to DOS as the status.
TEST(Loop, ResultCodeIsTheExitCode) {
  TestRuntime t(testing::InstallBasicModules, "AA\nQ\nQUIT\n");
  t.host.KeyAt(0, pc::kKeyEnter);
  EXPECT_EQ(t.RunScript(), 0x1C);
}

// '~' and 'z' lie above 'p', the last letter the table holds, and the backslash line is never
// dispatched. The final "ok" shows that the loop steps over such lines rather than stopping at
// them.
TEST(Loop, UnknownLettersEmptyLinesAndCommentsDoNothing) {
  TestRuntime t(testing::InstallBasicModules,
                "\\ a comment NA0,0,X\n\n~strange\nK1,2,3\nzzz\nNA1,0,ok\nQUIT\n");
  EXPECT_EQ(t.RunScript(), 0);
  EXPECT_EQ(t.Char(1, 0), 'o');
  EXPECT_EQ(t.Char(1, 1), 'k');
}

// '0' and 'p' are the two ends of the table, '/' and 'q' their outer neighbours, and 'N' is inside
// but never set. Find answers nullptr for both kinds of miss, which lets DispatchLine pass over a
// line, while Set throws so that a wrong letter shows up during assembly.
TEST(CommandTable, FindsOnlyWhatWasSetAndRefusesLettersOutsideItsRange) {
  CommandTable table;
  const Handler quit = [](RuntimeState& rt) { ExitProgram(rt); };
  table.Set('0', quit);
  table.Set('p', quit);
  EXPECT_EQ(table.Find('0'), quit);
  EXPECT_EQ(table.Find('p'), quit);
  for (uint8_t letter : {'N', '/', 'q', '\0', '\xFF'}) EXPECT_EQ(table.Find(letter), nullptr);
  EXPECT_THROW(table.Set('q', quit), std::out_of_range);
  EXPECT_THROW(table.Set('/', quit), std::out_of_range);
}

// The program's end and a host's stop come back as the result; other exceptions pass on.
TEST(ProtectedRun, ReturnsHowTheRunEnded) {
  TestRuntime t;
  t.rt.var('A') = 42;
  EXPECT_EQ(RunProtected(t.rt, ExitProgram).status, 42);
  // A HostStop carries its own status and message, so neither comes from variable A here.
  const RunEnd stop = RunProtected(t.rt, [](RuntimeState&) { throw pc::HostStop{125, "stop"}; });
  EXPECT_EQ(stop.status, 125);
  EXPECT_EQ(stop.message, "stop");
  EXPECT_THROW(RunProtected(t.rt, [](RuntimeState&) { throw std::logic_error("ours"); }),
               std::logic_error);
}

// The comment, the NA line and the empty line count one each, making 3. QUIT adds nothing, because
// RunLine takes the exit path before it reaches Busy.
TEST(Loop, TellsTheHostOnceALineThatTheProgramIsBusy) {
  TestRuntime t(testing::InstallBasicModules, "\\ comment\nNA0,0,X\n\nQUIT\n");
  EXPECT_EQ(t.RunScript(), 0);
  EXPECT_EQ(t.host.busy, 3);
}

TEST(Loop, HidesTheCursorAndTheExitPathShowsItAgain) {
  TestRuntime t(testing::InstallBasicModules, "QUIT\n");
  t.RunScript();
  const pc::Machine::Cursor c = t.machine->cursor();
  EXPECT_FALSE(c.hidden);
  EXPECT_EQ(c.start_line, 6);
  EXPECT_EQ(c.end_line, 7);
}

struct WriteLineCase {
  const char* line;
  // Code page 437 bytes as DOS receives them, whereas `line` is UTF-8 source text.
  const char* written;
};

// Each operator and token written in a script source as its glyph, loaded as a program
// loads its script and run by the full module set: the glyph becomes the byte that the
// argument reader, the text reader and the line expander act on, and the line shows `shows`
// at `column` of row 0 and nothing else there.
struct GlyphCase {
  const char* line;
  const char* shows;
  // Counted from 0. For most cases the calculated value is itself the column: 12 and 10 gives 8,
  // so the x stands behind eight blanks.
  int column;
};

TEST(ScriptBytes, EachGlyphInASourceDoesItsWork) {
  const GlyphCase cases[] = {
      {"NA0,12α10,x", "x", 8},       // and
      {"NA0,12ß3,x", "x", 15},       // or
      {"NA0,12Γ10,x", "x", 6},       // exclusive or
      {"NA0,17π5,x", "x", 2},        // remainder
      {"NA0,⌠A≈π60,x", "x", 5},      // the code of 'A', 65, and the token's end
      {"NA0,⌡42≈,x", "x", 42},       // the text's number
      {"NA0,°H+20,x", "x", 21},      // variable H, 1 at the start
      {"NA0,²hello≈lo≈,x", "x", 4},  // where "lo" is in "hello"
      {"NA0,■abc≈,x", "x", 3},       // the length
      {"NA0,0,÷65÷66", "AB", 0},     // characters by their codes
      {"NA0,0,∙/up/", "UP", 0},      // upper case
      {"NA0,0,·/LOW/", "low", 0},    // lower case
      {"NA0,0,√/  t  /", "t", 0},    // trimmed
      {"NA0,0,ⁿ'xyz'2,1", "y", 0},   // a substring
      {"NA0,0,100~", "100%", 0},     // the percent sign's stand-in
      {"NA0,0,%°H%", "1", 0},        // the variable token in a '%' form
  };
  for (const GlyphCase& c : cases) {
    TestRuntime t(InstallFullModuleSet, std::string("=B\n") + c.line + "\nQUIT\n");
    EXPECT_EQ(t.RunScript(), 0) << c.line;
    const std::string row = t.Row(0);
    // The whole 80-column row is compared, so a stray character anywhere fails the case. For
    // column 42 and "x" that is 42 blanks, the x and 37 blanks. Taking the byte length of `shows`
    // as its width holds because those texts are plain ASCII.
    EXPECT_EQ(row, std::string(static_cast<size_t>(c.column), ' ') + c.shows +
                       std::string(80 - c.column - std::string_view(c.shows).size(), ' '))
        << c.line;
  }
}

// The two faces are the glyphs of bytes 1 and 2, at which WriteLineCommand stops; CR LF still
// follows. A lone "@" meets the zero fill at once and writes just the line end. Box-drawing glyphs
// lie above 2 and pass through as single bytes.
TEST(WriteLineCommand, WritesUpToAControlByteThenCrLf) {
  const WriteLineCase cases[] = {
      {"@", "\r\n"},        {"@hello world", "hello world\r\n"}, {"@AB☺CD", "AB\r\n"},
      {"@AB☻CD", "AB\r\n"}, {"@┌──┐", "\xDA\xC4\xC4\xBF\r\n"},
  };
  for (const WriteLineCase& c : cases) {
    TestRuntime t;
    t.host.redirect_stdout = true;
    t.Run(c.line);
    EXPECT_EQ(t.Stdout(), c.written) << c.line;
  }
}

// Colour 14 on 1 is attribute 1Eh (1 * 16 + 14). DOS output changes the characters but leaves that
// attribute in place, and the CR LF after "ab" moves the cursor to the start of row 1.
TEST(WriteLineCommand, GoesToTheDosCursorWithTheAttributesThere) {
  TestRuntime t;
  t.Run("=C14,1");  // whole screen blank in 1Eh
  t.Run("@ab");
  EXPECT_EQ(t.Char(0, 0), 'a');
  EXPECT_EQ(t.Attr(0, 0), 0x1E);
  EXPECT_EQ(t.machine->cursor().row, 1);
  EXPECT_EQ(t.machine->cursor().column, 0);
}

TEST(CursorCommand, SizePositionAndShow) {
  struct Case {
    const char* line;
    int start, end;  // scan lines, -1 = hidden
    int row, column;
    int size;
  };
  // The first character behind '>' is always taken as the sub-letter: ">25,0" is '2' and then row
  // 5, with no size, while ">35,2,7" is '3' and then size 5, so the top line is 7 - 5 = 2.
  // Arguments left out keep the current row and column.
  const Case cases[] = {
      {">25,0", 6, 7, 5, 0, 1},                                // position only
      {">A0", -1, -1, 0, 0, 0},                                // size 0 hides
      {">A9,3,4", 6, 7, 3, 4, 1},                              // 9 AND 7 = 1
      {">A7,1,1", 0, 7, 1, 1, 7}, {">35,2,7", 2, 7, 2, 7, 5},  // the digit 3 is the sub-letter
      {">2", 6, 7, 0, 0, 1},                                   // shows where it is
  };
  for (const Case& c : cases) {
    TestRuntime t;
    t.Run(c.line);
    const pc::Machine::Cursor cur = t.machine->cursor();
    EXPECT_EQ(t.rt.cursor_size, c.size) << c.line;
    if (c.start < 0) {
      EXPECT_TRUE(cur.hidden) << c.line;
    } else {
      EXPECT_FALSE(cur.hidden) << c.line;
      EXPECT_EQ(cur.start_line, c.start) << c.line;
      EXPECT_EQ(cur.end_line, c.end) << c.line;
    }
    EXPECT_EQ(cur.row, c.row) << c.line;
    EXPECT_EQ(cur.column, c.column) << c.line;
    // F receives the row even when size 0 hides the cursor, since CursorCommand still reads the
    // position and sets it.
    EXPECT_EQ(t.rt.var('F'), c.row) << c.line;
  }
}

// Behind the sub-letter '2', "4,9" sets row 4 and column 9. "+1" is then added to the cursor's
// row, giving 5, while the bare 3 is absolute. The empty column argument falls back to the current
// column, so 9 stays throughout.
TEST(CursorCommand, RelativeRowCountsFromTheCursor) {
  TestRuntime t;
  t.Run(">24,9");
  t.Run(">2+1,");
  EXPECT_EQ(t.machine->cursor().row, 5);
  EXPECT_EQ(t.machine->cursor().column, 9);
  t.Run(">23,");
  EXPECT_EQ(t.machine->cursor().row, 3);
  EXPECT_EQ(t.machine->cursor().column, 9);
}

TEST(CursorCommand, MonochromeCursorSitsOnLines11And12) {
  pc::MachineConfig mono;
  mono.mono = true;
  TestRuntime t(testing::InstallBasicModules, "QUIT\n", std::move(mono));
  t.Run(">2");
  EXPECT_EQ(t.machine->cursor().start_line, 11);
  EXPECT_EQ(t.machine->cursor().end_line, 12);
  t.Run(">A7");
  EXPECT_EQ(t.machine->cursor().start_line, 5);
}

// ExitProgram calls ShowCursor, but that hides the cursor again while cursor_size is 0, so a
// script's choice outlives the program.
TEST(CursorCommand, SizeZeroStaysHiddenAfterTheExit) {
  TestRuntime t(testing::InstallBasicModules, ">A0\nQUIT\n");
  t.RunScript();
  EXPECT_TRUE(t.machine->cursor().hidden);
}

// The key is queued before the run, so it is already waiting when '@' writes through DOS. No W
// line runs, which makes this a test of the mode the start-up leaves.
TEST(BreakMode, CtrlCDuringOutputIsIgnoredInModeA) {
  TestRuntime t(testing::InstallBasicModules, "@one\n@two\nNA5,0,done\nQUIT\n");
  t.machine->PushKey(pc::kKeyCtrlC);
  EXPECT_EQ(t.RunScript(), 0);
  EXPECT_EQ(t.Char(5, 0), 'd');
}

// WB must come before the output, because the mode in force when DOS sees the key decides. The
// status is 0 since nothing has changed A.
TEST(BreakMode, CtrlCDuringOutputEndsTheProgramInModeB) {
  TestRuntime t(testing::InstallBasicModules, "WB\n@one\nNA5,0,done\nQUIT\n");
  t.host.redirect_stdout = true;
  t.machine->PushKey(pc::kKeyCtrlC);
  EXPECT_EQ(t.RunScript(), 0);
  EXPECT_NE(t.Char(5, 0), 'd');
  EXPECT_NE(t.Stdout().find("Ctrl_Break \r\n"), std::string::npos) << t.Stdout();
}

TEST(StartUp, RecordsTheFactsScriptsRead) {
  pc::MachineConfig c;
  c.start_date = {2004, 3, 5};
  TestRuntime t(testing::InstallBasicModules, "QUIT\n", std::move(c));
  // Years count from 1900, so 2004 is stored as 104.
  EXPECT_EQ(t.rt.var('S'), 104);
  EXPECT_EQ(t.rt.var('R'), 3);
  EXPECT_EQ(t.rt.var('Q'), 5);
  EXPECT_EQ(t.rt.var('P'), 5);  // a Friday
  EXPECT_EQ(t.rt.var(']'), 640);
  EXPECT_GT(t.rt.var('\\'), 500);
  EXPECT_LT(t.rt.var('\\'), 640);
  EXPECT_EQ(t.rt.var('H'), 1);
  EXPECT_EQ(t.rt.var('K'), 0);
  EXPECT_EQ(t.rt.var('I'), 0x17);
  EXPECT_EQ(t.rt.var('J'), 0x40);
  EXPECT_EQ(t.rt.screen_segment, pc::kColourTextSegment);
  // Building a string from the pointer reads up to the first NUL, so this also relies on the drive
  // list being ended by one.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.rt.drive_list.data())), "C");
}

// The segment matters beyond drawing: ShowCursor compares it with the monochrome one to choose the
// cursor's scan lines.
TEST(StartUp, MonochromeScreenIsB000AndPage0) {
  pc::MachineConfig c;
  c.mono = true;
  TestRuntime t(testing::InstallBasicModules, "QUIT\n", std::move(c));
  EXPECT_EQ(t.rt.screen_segment, pc::kMonoTextSegment);
  EXPECT_EQ(t.rt.video_page, 0);
}

// Splits the list at its NULs into exactly ten entries, the program name first and the words
// behind it. Once `p` is past the end of the list, the remaining entries come out empty, so
// callers can index 0 to 9 whatever the list holds.
std::vector<std::string> Params(const RuntimeState& rt) {
  std::vector<std::string> words;
  size_t p = 0;
  for (int i = 0; i < 10; ++i) {
    std::string w;
    while (p < rt.param_list.size() && rt.param_list[p] != 0)
      w.push_back(static_cast<char>(rt.param_list[p++]));
    ++p;
    words.push_back(w);
  }
  return words;
}

void WithParams(ProgramAssembly& p) {
  testing::InstallBasicModules(p);
  p.options.build_param_list = true;
}

// The name loses its directory and extension. A tab inside a word does not split it, and entries
// behind the last word are empty.
TEST(StartUp, ParameterListHoldsTheNameAndTheWords) {
  pc::MachineConfig c;
  c.program_path = "C:\\STUDY\\MENU.EXE";
  c.words = {"M", "two\tthree", "x"};
  TestRuntime t(WithParams, "QUIT\n", std::move(c));
  const std::vector<std::string> w = Params(t.rt);
  EXPECT_EQ(w[0], "MENU");
  EXPECT_EQ(w[1], "M");
  EXPECT_EQ(w[2], "two\tthree");
  EXPECT_EQ(w[3], "x");
  EXPECT_EQ(w[4], "");
  EXPECT_EQ(w[9], "");
}

// Sixty words need at least 300 bytes with their separators, and the name has 20 characters, of
// which 12 remain. The zero in the last byte shows that the list stays terminated even when it is
// overfilled.
TEST(StartUp, LongNamesAndLongCommandLinesStayInTheList) {
  pc::MachineConfig c;
  c.program_path = "C:\\AVERYLONGPROGRAMNAME";
  c.words.assign(60, "word");
  TestRuntime t(WithParams, "QUIT\n", std::move(c));
  const std::vector<std::string> w = Params(t.rt);
  EXPECT_EQ(w[0], "AVERYLONGPRO");  // the 13th byte becomes the end
  EXPECT_EQ(w[1], "word");
  EXPECT_EQ(t.rt.param_list.back(), 0);
}

}  // namespace
}  // namespace rt
