// The loop, the core commands, the cursor and break-mode commands and the start-up.
#include <gtest/gtest.h>

#include <stdexcept>

#include "pc/cp437.h"
#include "runtime/core/core.h"
#include "runtime/core/run.h"
#include "runtime/core/script_bytes.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;

// The first letter alone selects the command, so whatever follows the Q is ignored. Had the script
// gone on, the NA line would have put an X in the top left cell.
TEST(Loop, LineStartingWithQuIsQuitAndLaterLinesDoNotRun) {
  for (const char* script : {"QUIT\nNA0,0,X\nQUIT\n", "QUestion\nNA0,0,X\nQUIT\n",
                             "Qu\nNA0,0,X\nQUIT\n", "Q anything\nNA0,0,X\nQUIT\n"}) {
    TestRuntime t(testing::InstallBasicModules, script);
    EXPECT_EQ(t.RunScript(), 0) << script;
    EXPECT_NE(t.Char(0, 0), 'X') << script;
  }
}

// "AA" takes the Enter typed ahead and leaves a value in A whose low byte is 1Ch. ExitProgram
// passes just that byte on as the status.
TEST(Loop, ResultCodeIsTheExitCode) {
  TestRuntime t(testing::InstallBasicModules, "AA\nQ\nQUIT\n");
  t.host.KeyAt(0, pc::kKeyEnter);
  EXPECT_EQ(t.RunScript(), 0x1C);
}

// The "ok" in row 1 comes from the last line before QUIT, so it proves that the loop got past each
// of the lines above it.
TEST(Loop, UnknownLettersEmptyLinesAndCommentsDoNothing) {
  TestRuntime t(testing::InstallBasicModules,
                "\\ a comment NA0,0,X\n\n~strange\nK1,2,3\nzzz\nNA1,0,ok\nQUIT\n");
  EXPECT_EQ(t.RunScript(), 0);
  EXPECT_EQ(t.Char(1, 0), 'o');
  EXPECT_EQ(t.Char(1, 1), 'k');
}

// The table covers '0' to 'p', both included; '/' and 'q' are the neighbours just outside. Find
// answers nullptr both for an unset letter within the range ('N') and for one outside it, while
// Set throws for the latter.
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
  const RunEnd stop = RunProtected(t.rt, [](RuntimeState&) { throw pc::HostStop{125, "stop"}; });
  EXPECT_EQ(stop.status, 125);
  EXPECT_EQ(stop.message, "stop");
  EXPECT_THROW(RunProtected(t.rt, [](RuntimeState&) { throw std::logic_error("ours"); }),
               std::logic_error);
}

// The script has four lines but the count is three: QUIT leaves through ExitProgram and does not
// come back to the loop.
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
  const char* written;
};

// A script source writes the operator and token bytes as their glyphs; the build turns
// each glyph back into its byte through code page 437.
TEST(ScriptBytes, EachGlyphIsItsByteInCodePage437) {
  // Both directions are checked, because a glyph must lead back to the same byte that it stands
  // for.
  for (const ScriptByte& b : kScriptBytes) {
    EXPECT_EQ(pc::kCp437ToUnicode[b.byte], b.glyph) << int{b.byte};
    EXPECT_EQ(pc::UnicodeToCp437(b.glyph), b.byte) << int{b.byte};
  }
}

TEST(WriteLineCommand, WritesUpToAControlByteThenCrLf) {
  // ☺ and ☻ are bytes 1 and 2 in code page 437, and the command stops at a byte of 2 or less. CR
  // LF follows in each case, even when there is no text at all. The box glyphs show that bytes
  // above 7Fh go out unchanged.
  const WriteLineCase cases[] = {
      {"@", "\r\n"},
      {"@hello world", "hello world\r\n"},
      {"@AB☺CD", "AB\r\n"},
      {"@AB☻CD", "AB\r\n"},
      {"@┌──┐", "\xDA\xC4\xC4\xBF\r\n"},
  };
  for (const WriteLineCase& c : cases) {
    TestRuntime t;
    t.host.redirect_stdout = true;
    t.Run(c.line);
    EXPECT_EQ(t.Stdout(), c.written) << c.line;
  }
}

// Attribute 1Eh is foreground 14 on background 1. The text takes over the attribute already in the
// cell, and the closing CR LF leaves the cursor at the start of row 1.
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
  const Case cases[] = {
      {">25,0", 6, 7, 5, 0, 1},      // position only
      {">A0", -1, -1, 0, 0, 0},       // size 0 hides
      {">A9,3,4", 6, 7, 3, 4, 1},     // 9 AND 7 = 1
      {">A7,1,1", 0, 7, 1, 1, 7},
      {">35,2,7", 2, 7, 2, 7, 5},     // the digit 3 is the sub-letter
      {">2", 6, 7, 0, 0, 1},          // shows where it is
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
    // F follows the cursor row, also when the command gives no position and when the cursor is
    // hidden.
    EXPECT_EQ(t.rt.var('F'), c.row) << c.line;
  }
}

// The first command puts the cursor in row 4, so "+1" leads to row 5, while "3" without a sign is
// row 3 itself. An empty column argument keeps column 9.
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

// The bottom line is 12 on this screen, so size 1 starts at 12 - 1 = 11 and size 7 at 12 - 7 = 5.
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

// The exit path calls ShowCursor, which hides the cursor again when the size is 0.
TEST(CursorCommand, SizeZeroStaysHiddenAfterTheExit) {
  TestRuntime t(testing::InstallBasicModules, ">A0\nQUIT\n");
  t.RunScript();
  EXPECT_TRUE(t.machine->cursor().hidden);
}

// No W line runs here, so this is the mode a script starts in. The key is waiting before the first
// "@" line writes, and the 'd' in row 5 shows that the script still reached its NA line.
TEST(BreakMode, CtrlCDuringOutputIsIgnoredInModeA) {
  TestRuntime t(testing::InstallBasicModules, "@one\n@two\nNA5,0,done\nQUIT\n");
  t.machine->PushKey(pc::kKeyCtrlC);
  EXPECT_EQ(t.RunScript(), 0);
  EXPECT_EQ(t.Char(5, 0), 'd');
}

// The same waiting key, but "WB" has run first: the output ends with the program, and the NA line
// behind it is not reached. The text is searched for rather than compared whole, so the test does
// not fix what else was written.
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
  // S counts the year from 1900, so 2004 gives 104. R is the month and Q the day of the month; P
  // counts the weekday from Sunday as 0.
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
  // The drive list is read as a C string, so it must hold a NUL behind its last letter.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.rt.drive_list.data())), "C");
}

TEST(StartUp, MonochromeScreenIsB000AndPage0) {
  pc::MachineConfig c;
  c.mono = true;
  TestRuntime t(testing::InstallBasicModules, "QUIT\n", std::move(c));
  EXPECT_EQ(t.rt.screen_segment, pc::kMonoTextSegment);
  EXPECT_EQ(t.rt.video_page, 0);
}

// Splits the parameter list into its first ten entries, which are separated by NULs. Entry 0 is
// the program's name and the words follow from 1. Once the list is used up, the remaining entries
// come back empty, so a caller may index 0 to 9 without a check.
std::vector<std::string> Params(const RuntimeState& rt) {
  std::vector<std::string> words;
  size_t p = 0;
  for (int i = 0; i < 10; ++i) {
    std::string w;
    while (p < rt.param_list.size() && rt.param_list[p] != 0) w.push_back(static_cast<char>(rt.param_list[p++]));
    ++p;
    words.push_back(w);
  }
  return words;
}

void WithParams(ProgramAssembly& p) {
  testing::InstallBasicModules(p);
  p.options.build_param_list = true;
}

// The name loses its directory and its extension. A tab inside a word stays there, since only a
// NUL separates entries.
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

// Twelve bytes of the name are kept. Sixty words of four letters take 300 bytes with a separator
// each; however much of that fits, the last byte of the list must be 0, so that a reader looking
// for the end of a word finds it inside the list.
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
