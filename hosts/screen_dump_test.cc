/*
 * Draws on a test machine, through its video interrupt and by writing to its active page, then
 * checks the dump text and what ParseDump makes of it. The fixture builds a fresh machine for each
 * test, Video issues one interrupt call, and DrawKnownScreen fills cells whose dump is known in
 * advance. Further tests damage a good dump line by line to check the error messages, and write
 * dumps to files.
 */
#include "hosts/screen_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pc/testing/manual_host.h"

namespace hosts {
namespace {

// Drops the newlines; the one at the end of the text gives no extra empty line, so a whole dump
// yields 52 entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts the bytes that don't have the form 10xxxxxx, which in UTF-8 continue a character. The
// three bytes of a box-drawing glyph count as one.
size_t CodePoints(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

class ScreenDumpTest : public ::testing::Test {
 protected:
  void SetUp() override { m = pc::testing::MakeTestMachine(host); }

  // One call of the PC's video interrupt. The high byte of `ax` is the function: 01h sets the
  // cursor's shape, 02h its position, 05h the page shown and 0Bh the border.
  void Video(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    m->Int(pc::kIntVideo, r);
  }

  // Row 0: "Hi", the glyph bytes 01h B3h DBh, then 00h and FFh; attributes 1Fh, 4Eh, ...
  void DrawKnownScreen() {
    const uint8_t chars[] = {'H', 'i', 0x01, 0xB3, 0xDB, 0x00, 0xFF, 0x7F};
    std::span<uint8_t> page = m->ActivePage();
    for (size_t i = 0; i < sizeof chars; ++i) {
      page[i * 2] = chars[i];
      // The attributes rise by 11h from cell to cell: 1Fh, 30h, 41h and so on to 96h for the
      // eighth.
      page[i * 2 + 1] = static_cast<uint8_t>(0x1F + i * 0x11);
    }
    page[pc::kPageBytes - 2] = 'Z';  // the last cell
    page[pc::kPageBytes - 1] = 0xCE;
  }

  // Declared before `m`, which is made with it: members are destroyed in reverse order, so the
  // host outlives the machine.
  pc::testing::ManualHost host;
  std::unique_ptr<pc::Machine> m;
};

TEST_F(ScreenDumpTest, AKnownScreenInTheDumpFormat) {
  DrawKnownScreen();
  Video(0x0200, 0x0000, 0, 0x0507);  // cursor row 5, column 7
  // Bit 5 of the high byte of CX (20h) turns the cursor off.
  Video(0x0100, 0, 0x2000, 0);       // hidden
  Video(0x0B00, 0x0004, 0, 0);       // border 4
  const std::vector<std::string> lines = Lines(FormatDump(*m));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "screen mode=3 page=0 cursor=5,7 shape=hidden border=4");
  // The eight bytes drawn give eight glyphs, with 00h and FFh as blanks, and 72 untouched cells
  // fill the row to 80.
  EXPECT_EQ(lines[1], "Hi☺│█  ⌂" + std::string(72, ' '));
  // Counted in characters, as the first row is longer than 80 bytes.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(CodePoints(lines[static_cast<size_t>(r)]), 80u);
  EXPECT_EQ(lines[25], std::string(79, ' ') + "Z");
  EXPECT_EQ(lines[26], "");
  std::string attributes = "1F30415263748596";
  // Untouched cells have attribute 07h; eight drawn cells and these 72 make the 160 digits of a
  // row.
  for (int c = 8; c < 80; ++c) attributes += "07";
  EXPECT_EQ(lines[27], attributes);
  for (int r = 27; r < 52; ++r) EXPECT_EQ(lines[static_cast<size_t>(r)].size(), 160u);
  EXPECT_EQ(lines[51].substr(158), "CE");
}

TEST_F(ScreenDumpTest, AFreshScreenShowsTheCursorShape) {
  Video(0x0100, 0, 0x0207, 0);
  const std::string dump = FormatDump(*m);
  EXPECT_EQ(dump.substr(0, dump.find('\n')), "screen mode=3 page=0 cursor=0,0 shape=2-7 border=0");
  EXPECT_EQ(dump.back(), '\n');
}

TEST_F(ScreenDumpTest, ParseDumpGivesThePageBackWithBlanksForNulAndFf) {
  DrawKnownScreen();
  // Row 18h is 24, the last one, and the column is 3. The shape isn't set, so the values checked
  // below are those of a fresh machine.
  Video(0x0200, 0, 0, 0x1803);
  ScreenSnapshot dump;
  std::string error;
  ASSERT_TRUE(ParseDump(FormatDump(*m), dump, error)) << error;
  EXPECT_EQ(dump.mode, 3);
  EXPECT_EQ(dump.cursor.row, 24);
  EXPECT_EQ(dump.cursor.column, 3);
  EXPECT_FALSE(dump.cursor.hidden);
  EXPECT_EQ(dump.cursor.start_line, 6);
  EXPECT_EQ(dump.cursor.end_line, 7);
  std::vector<uint8_t> expected(m->ActivePage().begin(), m->ActivePage().end());
  // A cell takes two bytes with the character first, so the characters of cells 5 and 6 are at 10
  // and 12. Their attributes must come back unchanged.
  expected[10] = 0x20;  // 00h
  expected[12] = 0x20;  // FFh
  EXPECT_EQ(std::vector<uint8_t>(dump.cells.begin(), dump.cells.end()), expected);
}

// The snapshot is of the page the PC shows, with that page's cursor; its dump reads back
// as the same snapshot, every field of it.
TEST_F(ScreenDumpTest, TheSnapshotIsOfTheActivePageAndItsDumpReadsBackWhole) {
  Video(0x0200, 0x0000, 0, 0x0101);  // page 0's cursor at 1,1
  Video(0x0502, 0, 0, 0);            // page 2 shown
  // BH holds the page, so this moves the cursor of page 2 and leaves page 0's at 1,1. A snapshot
  // that took the wrong page's cursor would show 1,1.
  Video(0x0200, 0x0200, 0, 0x0309);  // page 2's cursor at 3,9
  Video(0x0100, 0, 0x0105, 0);
  Video(0x0B00, 0x0004, 0, 0);
  std::span<uint8_t> page = m->ActivePage();
  page[pc::CellOffset(3, 9)] = 'P';
  page[pc::CellOffset(3, 9) + 1] = 0x2E;
  const ScreenSnapshot shown = TakeSnapshot(*m);
  EXPECT_EQ(shown.page, 2);
  EXPECT_EQ(shown.border, 4);
  EXPECT_EQ(shown.cursor, (CursorState{3, 9, 1, 5, false}));
  EXPECT_EQ(shown.character(3, 9), 'P');
  EXPECT_EQ(shown.attribute(3, 9), 0x2E);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), shown.cells.begin()));
  ScreenSnapshot dump;
  std::string error;
  ASSERT_TRUE(ParseDump(FormatDump(shown), dump, error)) << error;
  // Equality of the whole needs a visible cursor and no character 00h or FFh on the page, as the
  // dump doesn't keep those apart.
  EXPECT_TRUE(dump == shown);
}

TEST_F(ScreenDumpTest, EveryByteSurvivesTheRoundTrip) {
  std::span<uint8_t> page = m->ActivePage();
  // Cell n gets character n and attribute n + 7, both modulo 256: cell 3 holds 03h and 0Ah. The
  // page has 2000 cells, so each byte value occurs in both roles, line feed and carriage return
  // among the characters, which must not split a row.
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i / 2 + i % 2 * 7);
  ScreenSnapshot dump;
  std::string error;
  ASSERT_TRUE(ParseDump(FormatDump(*m), dump, error)) << error;
  for (size_t i = 0; i < page.size(); ++i) {
    // Even offsets are characters, the only bytes a dump blanks; an attribute of 00h or FFh has to
    // survive.
    const bool blanked = i % 2 == 0 && (page[i] == 0x00 || page[i] == 0xFF);
    EXPECT_EQ(dump.cells[i], blanked ? 0x20 : page[i]) << i;
  }
}

// One way to spoil a dump. `what` is text the error must contain, and its line number is `line` +
// 1 because messages count from 1.
struct BadDump {
  const char* what;
  size_t line;       // 0-based line to change
  std::string text;  // its new text
};

TEST_F(ScreenDumpTest, ParseDumpNamesTheLineThatIsWrong) {
  const std::string good = FormatDump(*m);
  // The cases cover each part: a header without its border, an unknown shape, rows one glyph short
  // or long, a glyph outside the code page, text in the separating line, too few digits and a
  // character that isn't a hex digit.
  const BadDump cases[] = {
      {"dump line 1", 0, "screen mode=3 page=0 cursor=0,0 shape=6-7"},
      {"dump line 1", 0, "screen mode=3 page=0 cursor=0,0 shape=shown border=0"},
      {"dump line 3", 2, std::string(79, ' ')},
      {"dump line 3", 2, std::string(81, ' ')},
      {"dump line 3", 2, std::string(79, ' ') + "\xE2\x82\xAC"},  // € is no CP437 glyph
      {"dump line 27", 26, "x"},
      {"dump line 28", 27, std::string(158, '0')},
      {"dump line 52", 51, std::string(159, '0') + "G"},
  };
  for (const BadDump& c : cases) {
    // Starts again from the good dump, so that a case has one wrong line and the message can't
    // come from another.
    std::vector<std::string> lines = Lines(good);
    lines[c.line] = c.text;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    ScreenSnapshot dump;
    std::string error;
    EXPECT_FALSE(ParseDump(text, dump, error)) << c.what;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
  ScreenSnapshot dump;
  std::string error;
  // 161 bytes are the last row's 160 digits and its newline. Without them 51 lines remain, and the
  // message must give that number.
  EXPECT_FALSE(ParseDump(good.substr(0, good.size() - 161), dump, error));
  EXPECT_NE(error.find("51"), std::string::npos) << error;
}

TEST_F(ScreenDumpTest, WriteDumpWritesTheFileOrSaysWhy) {
  // The process number keeps test processes that run at the same time from sharing the file.
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                                     ("screen_dump_test_" + std::to_string(getpid()) + ".txt");
  std::string error;
  ASSERT_TRUE(WriteDump(*m, file.string(), error)) << error;
  std::ifstream in(file, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, FormatDump(*m));
  std::filesystem::remove(file);

  // The folder doesn't exist, so the file can't be created and the message has to name the path.
  const std::string missing = "/nonexistent-dir/x.txt";
  EXPECT_FALSE(WriteDump(*m, missing, error));
  EXPECT_NE(error.find("cannot write dump " + missing), std::string::npos) << error;
}

}  // namespace
}  // namespace hosts
