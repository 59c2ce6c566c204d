// The file viewer 'g' and the text layout it draws with.
#include "runtime/input/file_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/testing/memory_drive.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;
// The host clock counts microseconds, so events given to At and KeyAt at multiples of this land a
// whole second apart. Screen readings are placed between two keys, which gives the viewer time to
// redraw before the row is read.
constexpr int64_t kSecond = 1'000'000;

// BIOS key codes: scan code in the high byte, character in the low byte. 0x1E61 is scan code 0x1E
// with 'a' (0x61).
constexpr uint16_t kKeySpace = 0x3920, kKeyA = 0x1E61;

// The span only points into the string, so the string must outlive its use. A temporary is good
// until the end of the full expression that holds the call, and no longer.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// "line 1", "line 2" ... each followed by `end`.
std::string NumberedLines(int count, const std::string& end = "\r\n") {
  // The last line gets its end mark too, and that decides the line count: with "\r\n" the final
  // carriage return is not the last byte, so 30 numbered lines count as 31, while with "\r" alone
  // they count as 30. The scrolling limits expected further down rest on this.
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

// The last byte decides the close cases. "a\r" has its one carriage return at the end and stays at
// 1 line; in "a\r\n" a line feed comes after it, so it counts and gives 2. "\r\r" is 1 + 2 - 1 =
// 2.
TEST(ViewerText, CountsLinesAtCarriageReturns) {
  const std::pair<std::string, uint32_t> cases[] = {
      {"", 1},
      {"a", 1},
      {"a\r", 1},
      {"a\r\n", 2},
      {"a\rb", 2},
      {"a\r\rb", 3},
      {"a\nb\nc\n", 1},
      {"\r\r", 2},
      {NumberedLines(30), 31},
      {NumberedLines(30, "\r"), 30},
  };
  for (const auto& [text, lines] : cases) {
    EXPECT_EQ(viewer::CountLines(Bytes(text)), lines) << text;
  }
}

TEST(ViewerText, FindsLineStartsBehindCrAndCrLf) {
  const std::string text = "ab\r\ncd\rx\nyz";
  EXPECT_EQ(viewer::CountLines(Bytes(text)), 3u);
  EXPECT_EQ(viewer::LineStart(Bytes(text), 0), 0u);
  EXPECT_EQ(viewer::LineStart(Bytes(text), 1), 4u);
  EXPECT_EQ(viewer::LineStart(Bytes(text), 2), 7u);   // a lone LF is an ordinary character
  EXPECT_EQ(viewer::LineStart(Bytes(text), 9), 11u);  // past the last line: the end
  EXPECT_EQ(viewer::LineStart(Bytes(std::string("\nab")), 0), 0u);
}

std::string RowText(std::span<const uint8_t> row) {
  std::string s(row.begin(), row.end());
  // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string. Tests can therefore compare a blank row with "".
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The carriage returns lie at 4 and 8 in 13 bytes. From 6 with offset 1 the 'c' is skipped, "d" is
// copied and the next row begins at 9. An offset beyond the line shows nothing but still moves on
// to the next line, which keeps the rows in step when the view is shifted right.
TEST(ViewerText, FillsRowsWithTheColumnOffset) {
  const std::string text = "abcd\r\ncd\rx\nyz";
  // One buffer serves all the cases, so characters left from an earlier row would show up if
  // FillRow did not blank it first.
  std::vector<uint8_t> row(viewer::kRowBufferSize);
  struct Case {
    uint32_t pos, offset;
    const char* shown;
    uint32_t next;
  };
  const Case cases[] = {
      {0, 0, "abcd", 6}, {0, 2, "cd", 6},    {0, 4, "", 6},  // the CR ends the copy
      {0, 5, "", 6},     {6, 1, "d", 9},     {9, 0, "x\nyz", 13},
      {9, 4, "", 13},    {9, 60000, "", 13},  // the offset stops at the end of the text
      {13, 0, "", 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(viewer::FillRow(Bytes(text), c.pos, c.offset, row), c.next)
        << c.pos << "+" << c.offset;
    EXPECT_EQ(RowText(row), c.shown) << c.pos << "+" << c.offset;
  }
}

// The first call stops at 256 with the buffer full, inside the line. The second skips 40 from
// there, to 296, and copies the 4 characters left before the carriage return at 300, so the third
// begins at 301 with "b".
TEST(ViewerText, ALineLongerThanTheBufferGoesOnInTheNextRow) {
  const std::string text = std::string(300, 'a') + "\rb";
  std::vector<uint8_t> row(viewer::kRowBufferSize);
  uint32_t pos = viewer::FillRow(Bytes(text), 0, 0, row);
  EXPECT_EQ(pos, 256u);
  EXPECT_EQ(RowText(row), std::string(256, 'a'));
  pos = viewer::FillRow(Bytes(text), pos, 40, row);  // the offset counts again
  EXPECT_EQ(pos, 301u);
  EXPECT_EQ(RowText(row), std::string(4, 'a'));
  pos = viewer::FillRow(Bytes(text), pos, 0, row);
  EXPECT_EQ(RowText(row), "b");
}

TEST(ViewerText, StatusText) {
  EXPECT_EQ(viewer::StatusText(6, 0), " Line:7 Col:1 ");
  // The widest text: 6 + 5 + 5 + 5 + 1 = 22 cells. The column reaches 65536 because the largest
  // offset, 65535, is shown 1-based.
  EXPECT_EQ(viewer::StatusText(65534, 65535), " Line:65535 Col:65536 ");
  EXPECT_EQ(viewer::StatusText(65534, 65535).size(), size_t{viewer::kMaxStatusCells});
}

void InstallViewerModules(ProgramAssembly& p) {
  testing::InstallBasicModules(p);
  InstallWindowModule(p);
  InstallViewerModule(p);
}

using Files = std::vector<std::pair<std::string, std::string>>;

// Builds the machine's drive from name and contents pairs. The directory STUDIES is on every such
// drive, so that a test can name a directory where a file is expected.
pc::MachineConfig WithFiles(const Files& files, pc::testing::MemoryDrive** keep = nullptr) {
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  for (const auto& [path, contents] : files) drive->AddFile(path, contents);
  drive->AddDirectory("STUDIES");
  // The address must be taken before the move below, which empties `drive`. The object itself
  // stays where it is, so the caller may use the borrowed pointer while the machine's drive
  // exists, but must not delete it.
  if (keep != nullptr) *keep = drive.get();
  pc::MachineConfig config;
  config.drive = std::move(drive);
  return config;
}

// A runtime with the viewer installed and the given files on its drive. A command line handed to
// Run returns once the viewer has left, so keys are typed or scheduled beforehand; what happens in
// between is seen through RowAt.
struct ViewerTest : TestRuntime {
  explicit ViewerTest(const Files& files, pc::testing::MemoryDrive** keep = nullptr)
      : TestRuntime(InstallViewerModules, "QUIT\n", WithFiles(files, keep)) {}
  std::string Line(int row) const {
    const std::string r = Row(row);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }
  // Returns a copy, so a page kept from before a command is not changed by later drawing.
  std::vector<uint8_t> Page() const {
    const auto page = machine->ActivePage();
    return {page.begin(), page.end()};
  }
  // Asks for 0xFFFF paragraphs of 16 bytes, nearly 1 MB and more than DOS memory can hold, so the
  // request is refused and reports the largest free block. Equal values before and after a command
  // show that its blocks were given back.
  uint16_t LargestFree() { return platform::Allocate(*machine, 0xFFFF).largest; }
  // Row `row` as the screen shows it at `when`, into `out`.
  void RowAt(int64_t when, int row, std::string& out) {
    // `out` is captured by reference and written later, during Run, so the string must still exist
    // then. `row` is captured by value because the call has returned by that time.
    host.At(when, [this, row, &out](pc::Machine&) { out = Line(row); });
  }
};

TEST(Viewer, KeysOnTheThirtyLineText) {
  struct Case {
    std::vector<uint16_t> keys;
    const char* top_row;
  };
  const Case cases[] = {
      {{pc::kKeyEsc}, "line 1"},
      {{pc::kKeyEnd, pc::kKeyEsc}, "line 7"},
      {{pc::kKeyPgDn, pc::kKeyEsc}, "line 7"},  // stops at the last top line
      {{pc::kKeyPgDn, pc::kKeyPgUp, pc::kKeyEsc}, "line 1"},
      {{pc::kKeyDown, pc::kKeyDown, pc::kKeyEnter}, "line 3"},
      {{pc::kKeyDown, pc::kKeyUp, pc::kKeyUp, pc::kKeyEsc}, "line 1"},
      {{pc::kKeyRight, pc::kKeyRight, pc::kKeyRight, pc::kKeyEsc}, "e 1"},
      {{pc::kKeyRight, pc::kKeyRight, pc::kKeyRight, pc::kKeyHome, pc::kKeyEsc}, "line 1"},
      {{pc::kKeyLeft, pc::kKeyEsc}, "line 1"},
      {{pc::kKeyRight, pc::kKeyEnd, pc::kKeyEsc}, "ine 7"},  // End keeps the column
      {{pc::kKeyDown, pc::kKeyRight, kKeySpace, pc::kKeyEsc}, "line 1"},
      {{pc::kKeyDown, pc::kKeyRight, kKeyA, pc::kKeyEsc}, "line 1"},
  };
  for (const Case& c : cases) {
    // A fresh runtime for each case keeps screen, keys and scroll position of one case out of the
    // next.
    ViewerTest t({{"T.TXT", NumberedLines(30)}});
    t.Type(c.keys);
    t.Run("gAT.TXT");
    EXPECT_EQ(t.Line(0), c.top_row) << c.keys.size() << " keys, " << c.top_row;
  }
}

TEST(Viewer, EndShowsTheLastPageWithItsBlankLastLine) {
  ViewerTest t({{"T.TXT", NumberedLines(30)}});
  t.Run("=A0,3");
  t.Type({pc::kKeyEnd, pc::kKeyEsc});
  t.Run("gAT.TXT");
  for (int row = 0; row < 24; ++row) EXPECT_EQ(t.Line(row), "line " + std::to_string(row + 7));
  EXPECT_EQ(t.Line(24), "");
  for (int c = 0; c < 80; ++c) EXPECT_EQ(t.Attr(24, c), 0x30);
}

TEST(Viewer, StatusOnTheRowAboveTheWindow) {
  ViewerTest t({{"T.TXT", NumberedLines(30)}});
  t.Run("NA0,0," + std::string(40, 'x'));
  const std::string row_zero = t.Line(0);
  t.Run("`11,0,80,24");
  std::string status_at_end, status_at_start;
  t.RowAt(kSecond, 0, status_at_start);
  t.host.KeyAt(2 * kSecond, pc::kKeyEnd);
  t.RowAt(3 * kSecond, 0, status_at_end);
  t.host.KeyAt(4 * kSecond, pc::kKeyEsc);
  t.Run("gA T.TXT /S");
  // The status takes 14 cells here, so 26 of the 40 x's stay visible behind it.
  EXPECT_EQ(status_at_start, " Line:1 Col:1 " + std::string(26, 'x'));
  EXPECT_EQ(status_at_end, " Line:8 Col:1 " + std::string(26, 'x'));
  EXPECT_EQ(t.Line(1), "line 8");
  EXPECT_EQ(t.Line(0), row_zero);  // the saved cells are back
}

TEST(Viewer, ALongStatusOrAShorterOneLeavesNothingBehind) {
  ViewerTest t({{"T.TXT", NumberedLines(40)}});
  t.Run("NA0,0," + std::string(40, 'x'));
  const std::vector<uint8_t> before = t.Page();
  t.Run("`11,0,80,24");
  std::string wide, wider, short_status;
  t.RowAt(kSecond, 0, wide);
  t.host.KeyAt(2 * kSecond, pc::kKeyRight);
  t.host.KeyAt(3 * kSecond, pc::kKeyRight);  // Right stops at the largest offset
  t.RowAt(4 * kSecond, 0, wider);
  t.host.KeyAt(5 * kSecond, pc::kKeyHome);
  t.RowAt(6 * kSecond, 0, short_status);
  t.host.KeyAt(7 * kSecond, pc::kKeyEsc);
  t.Run("gB14,65534 T.TXT /s");
  EXPECT_EQ(wide, " Line:15 Col:65535 " + std::string(21, 'x'));
  EXPECT_EQ(wider, " Line:15 Col:65536 " + std::string(21, 'x'));
  EXPECT_EQ(short_status, " Line:1 Col:1 " + std::string(26, 'x'));
  // 160 bytes are row 0: 80 cells of a character and an attribute byte, so the colours are
  // compared as well.
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 160, t.Page().begin()));
}

TEST(Viewer, StatusNearTheRightEdgeStaysOnTheScreen) {
  ViewerTest t({{"T.TXT", NumberedLines(3)}});
  std::string status;
  t.RowAt(kSecond, 4, status);
  t.host.KeyAt(2 * kSecond, pc::kKeyEsc);
  t.Run("`15,72,8,5");
  t.Run("gAT.TXT/S");
  // The row is trimmed at the right, so a missing status would leave it shorter than 72 and substr
  // would throw, which also fails the test.
  EXPECT_EQ(status.substr(72), " Line:1");  // 8 cells of the status, up to the edge
  EXPECT_EQ(t.Line(4), "");
}

// A window at row 0 has no row above it, so /S has nowhere to draw and must leave the cells beside
// the window alone.
TEST(Viewer, StatusWithTheWindowAtRowZeroChangesNothingOutside) {
  ViewerTest t({{"T.TXT", NumberedLines(30)}});
  for (int row = 0; row < 25; ++row)
    t.Run("NA" + std::to_string(row) + ",0," + std::string(80, 'o'));
  const std::vector<uint8_t> before = t.Page();
  t.Run("`10,0,40,25");
  t.Type({pc::kKeyDown, pc::kKeyEsc});
  t.Run("gAT.TXT /S");
  const std::vector<uint8_t> after = t.Page();
  for (size_t i = 0; i < after.size(); ++i) {
    // Turns a byte offset into a column: byte 241 is in cell 120, and 120 % 80 is column 40, the
    // first one right of the window.
    if (i / 2 % 80 >= 40) {
      EXPECT_EQ(after[i], before[i]) << i;
    }
  }
  EXPECT_EQ(t.Line(0), "line 2" + std::string(34, ' ') + std::string(40, 'o'));
}

// 600 bytes without a carriage return are a single line, so Down cannot move. Rows are cut at the
// 256-byte buffer and not at the 80 columns shown: they begin at 0, 256 and 512, and the last has
// 88 characters, enough to fill the width.
TEST(Viewer, LineFeedsAloneMakeOneLongLine) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "abcdefghi\n";
  ViewerTest t({{"T.TXT", text}});
  t.Type({pc::kKeyDown, pc::kKeyEsc});
  t.Run("gAT.TXT");
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(t.Char(0, c), static_cast<uint8_t>(text[static_cast<size_t>(c)]));
    EXPECT_EQ(t.Char(1, c), static_cast<uint8_t>(text[static_cast<size_t>(256 + c)]));
    EXPECT_EQ(t.Char(2, c), static_cast<uint8_t>(text[static_cast<size_t>(512 + c)]));
  }
  EXPECT_EQ(t.Line(3), "");
}

TEST(Viewer, EmptyFileShowsABlankWindow) {
  ViewerTest t(Files{{"EMPTY.TXT", ""}});
  t.Run("NA3,0," + std::string(80, 'o'));
  t.Run("`14,10,20,3");
  std::string status;
  t.RowAt(kSecond, 3, status);
  t.host.KeyAt(2 * kSecond, pc::kKeyEsc);
  t.Run("gAEMPTY.TXT /S");
  EXPECT_EQ(status, std::string(10, 'o') + " Line:1 Col:1 " + std::string(56, 'o'));
  for (int row = 4; row < 7; ++row) {
    for (int c = 10; c < 30; ++c) EXPECT_EQ(t.Char(row, c), ' ');
  }
}

TEST(Viewer, SubLetterBGivesTheFirstLineAndColumn) {
  struct Case {
    const char* line;
    const char* top_row;
  };
  const Case cases[] = {
      {"gB1000,0 T.TXT", "line 16"},  // lowered to the last top line
      {"gB3,2 T.TXT", "ne 4"},
      {"gB+2,,T.TXT", "line 3"},  // relative forms count from 0
      {"gA3,2 T.TXT", ""},        // other sub-letters take no numbers: no such file
  };
  for (const Case& c : cases) {
    ViewerTest t({{"T.TXT", NumberedLines(40, "\r")}});  // 40 lines
    t.Type({pc::kKeyEsc});
    t.Run(c.line);
    EXPECT_EQ(t.Line(0), c.top_row) << c.line;
  }
}

// An option may stand before or after the name, with or without blanks. The unknown /x and a slash
// with no letter are dropped as well; had they stayed in the name, T.TXT would not be found and
// row 2 would be blank.
TEST(Viewer, OptionsAreTakenOutOfTheName) {
  const char* lines[] = {"gA/QT.TXT", "gA  t.txt/q", "gA/x/Q T.TXT /", "gAT.TXT/Q/S/"};
  for (const char* line : lines) {
    ViewerTest t({{"T.TXT", NumberedLines(3)}});
    t.Run(line);  // quits at once: no key is read
    EXPECT_EQ(t.Line(2), "line 3") << line;
  }
}

// The first carriage return is at offset 65535, one byte past what is read. The text in memory
// thus has one line, and neither End nor Down can leave it.
TEST(Viewer, OnlyTheFirst65535BytesAreRead) {
  ViewerTest t({{"BIG.TXT", std::string(65535, 'a') + "\rline 2\r"}});
  t.Type({pc::kKeyEnd, pc::kKeyDown, pc::kKeyEsc});
  t.Run("gABIG.TXT");
  EXPECT_EQ(t.Line(0), std::string(80, 'a'));  // still the first and only line
}

TEST(Viewer, BinaryFileIsShownAsItsGlyphs) {
  std::string bytes;
  for (int i = 0; i < 512; ++i) bytes.push_back(static_cast<char>(i));
  ViewerTest t({{"BIN.DAT", bytes}});
  const uint16_t largest = t.LargestFree();
  t.Type({pc::kKeyRight, pc::kKeyEsc});
  t.Run("gABIN.DAT");
  EXPECT_EQ(t.Char(0, 0), 0x01);
  EXPECT_EQ(t.Char(0, 9), 0x0A);  // a line feed without a CR before it is a character
  EXPECT_EQ(t.Char(1, 0), 0x0F);  // line 2 begins behind the first CR, shown from column 2
  EXPECT_EQ(t.Char(2, 0), 0x0F);  // line 3 behind the second
  EXPECT_EQ(t.LargestFree(), largest);
}

TEST(Viewer, HidesTheCursorWhileItShowsAndLeavesTheRestAlone) {
  ViewerTest t({{"T.TXT", NumberedLines(30)}});
  t.rt.var('A') = 42;
  t.rt.key_timeout = 5;
  // The high byte is the cursor's start line, 6, and must come back after the viewer has hidden
  // the cursor.
  platform::SetCursorShape(*t.machine, 0x0607);
  bool hidden_while_viewing = false;
  t.host.At(kSecond, [&](pc::Machine& m) { hidden_while_viewing = m.cursor().hidden; });
  t.host.KeyAt(2 * kSecond, pc::kKeyEsc);
  t.Run("gAT.TXT");
  EXPECT_TRUE(hidden_while_viewing);
  EXPECT_FALSE(t.machine->cursor().hidden);
  EXPECT_EQ(t.machine->cursor().start_line, 6);
  EXPECT_EQ(t.rt.var('A'), 42);
  // The viewer waits without a time-out and leaves the field at 0, so the 5 set before is gone
  // afterwards.
  EXPECT_EQ(t.rt.key_timeout, 0);
  EXPECT_NE(t.rt.file_handle, 0);
}

// Each movement of 30 down counts as one Down key, and since the pointer is put back after the
// first, the second gives another. The click arrives as Enter and ends the viewer.
TEST(Viewer, TheMouseScrollsAndAClickLeaves) {
  ViewerTest t({{"T.TXT", NumberedLines(30)}});
  t.host.At(kSecond, [](pc::Machine& m) { m.MouseMove(0, 30); });
  t.host.At(2 * kSecond, [](pc::Machine& m) { m.MouseMove(0, 30); });
  t.host.At(3 * kSecond, [](pc::Machine& m) { m.MouseButton(true); });
  t.Run("gAT.TXT");
  EXPECT_EQ(t.Line(0), "line 3");
}

// Cases that show nothing: the screen, the cursor and the memory are as before, and no key
// is waited for.
TEST(Viewer, NothingToShowLeavesEverythingAsItWas) {
  struct Case {
    const char* line;
    std::function<void(pc::testing::MemoryDrive&)> fault;
  };
  const Case cases[] = {
      {"gANOFILE.TXT /S", nullptr},
      {"gA", nullptr},
      {"gA   /S", nullptr},
      {"gB5,5", nullptr},
      {"gASTUDIES /S", nullptr},  // a directory
      {"gABAD:NAME", nullptr},
      {"gAT.TXT /S", [](pc::testing::MemoryDrive& d) { d.fail_reads = true; }},
  };
  for (const Case& c : cases) {
    pc::testing::MemoryDrive* drive = nullptr;
    ViewerTest t({{"T.TXT", NumberedLines(30)}}, &drive);
    // An empty std::function tests false, so only the last case changes its drive. There the open
    // succeeds and the read fails, which is the path where the file's memory could be left behind.
    if (c.fault) c.fault(*drive);
    t.Run("NA0,0,something on row zero");
    t.Run("`11,0,80,24");
    const std::vector<uint8_t> before = t.Page();
    const pc::Machine::Cursor cursor = t.machine->cursor();
    const uint16_t largest = t.LargestFree();
    t.Run(c.line);
    EXPECT_EQ(t.Page(), before) << c.line;
    EXPECT_EQ(t.machine->cursor().hidden, cursor.hidden) << c.line;
    EXPECT_EQ(t.machine->cursor().start_line, cursor.start_line) << c.line;
    EXPECT_EQ(t.LargestFree(), largest) << c.line;
  }
}

TEST(Viewer, GivesItsBlocksBack) {
  ViewerTest t({{"T.TXT", NumberedLines(30)}});
  t.Run("`11,0,80,24");
  const uint16_t largest = t.LargestFree();
  t.Type({pc::kKeyPgDn, pc::kKeyEsc});
  t.Run("gAT.TXT /S");
  EXPECT_EQ(t.LargestFree(), largest);
}

// Fills memory first, then expects the command to end the program with its message instead of
// returning.
TEST(Viewer, NoMemoryForItsBlocksEndsTheProgram) {
  ViewerTest t({{"T.TXT", NumberedLines(30)}});
  t.host.redirect_stdout = true;
  // Takes the largest block less 0x800 paragraphs until less than 0x1000 (64 KB) is free in one
  // piece. A block of 0x9000, for instance, has 0x8800 taken. The loop condition keeps the
  // subtraction from going below 0x800.
  for (uint16_t largest = t.LargestFree(); largest >= 0x1000; largest = t.LargestFree()) {
    ASSERT_TRUE(platform::Allocate(*t.machine, static_cast<uint16_t>(largest - 0x800)).ok);
  }
  // The end of the program arrives as a C++ exception, so it has to be caught here before the
  // output can be examined.
  try {
    t.Run("gAT.TXT");
    FAIL() << "the program should have ended";
  } catch (const pc::ProgramEnded&) {
  }
  EXPECT_NE(t.Stdout().find("Out of memory - task abandoned"), std::string::npos);
}

}  // namespace
}  // namespace rt
