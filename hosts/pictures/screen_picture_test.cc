// PNG pictures of screens, decoded back with libpng and checked against what the PC
// shows: glyph bitmaps written out here by hand from the VGA's character set, and the 16
// colours as RGB values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/pictures/decoded_png.h"
#include "hosts/pictures/png_file.h"
#include "hosts/pictures/screen_files.h"
#include "hosts/pictures/screen_picture.h"
#include "hosts/run_program.h"
#include "hosts/screen_dump.h"
#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

constexpr int kCellWidth = 9, kCellHeight = 16;

using Bitmap = std::array<const char*, kCellHeight>;

struct HandGlyph {
  uint8_t byte;
  Bitmap rows;
};

// A few glyphs of the VGA's 9 x 16 set; the line-drawing characters fill the ninth
// column, the others leave it blank. '▀' covers seven lines, as on the VGA.
const HandGlyph kHandGlyphs[] = {
    {0x41,  // A
     {".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..", "##...##..",
      "#######..", "##...##..", "##...##..", "##...##..", "##...##..", ".........", ".........",
      ".........", "........."}},
    {0xDB,  // █
     {"#########", "#########", "#########", "#########", "#########", "#########", "#########",
      "#########", "#########", "#########", "#########", "#########", "#########", "#########",
      "#########", "#########"}},
    {0xCE,  // ╬
     {"..##.##..", "..##.##..", "..##.##..", "..##.##..", "..##.##..", "####.####", ".........",
      "####.####", "..##.##..", "..##.##..", "..##.##..", "..##.##..", "..##.##..", "..##.##..",
      "..##.##..", "..##.##.."}},
    {0xDF,  // ▀
     {"#########", "#########", "#########", "#########", "#########", "#########", "#########",
      ".........", ".........", ".........", ".........", ".........", ".........", ".........",
      ".........", "........."}},
    {0x01,  // ☺
     {".........", ".........", ".######..", "#......#.", "#.#..#.#.", "#......#.", "#......#.",
      "#.####.#.", "#..##..#.", "#......#.", "#......#.", ".######..", ".........", ".........",
      ".........", "........."}},
    {0x20,  // blank
     {".........", ".........", ".........", ".........", ".........", ".........", ".........",
      ".........", ".........", ".........", ".........", ".........", ".........", ".........",
      ".........", "........."}},
};

const HandGlyph* FindHandGlyph(uint8_t byte) {
  for (const HandGlyph& glyph : kHandGlyphs) {
    if (glyph.byte == byte || (glyph.byte == 0x20 && (byte == 0x00 || byte == 0xFF))) {
      return &glyph;
    }
  }
  return nullptr;
}

Rgb Decode(const std::string& png) {
  Rgb rgb;
  std::string error;
  if (!DecodePng(png, rgb, error)) ADD_FAILURE() << error;
  return rgb;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Rgb PictureOf(const ScreenSnapshot& screen, PictureOptions options = {}) {
  std::string png, error;
  EXPECT_TRUE(EncodePng(DrawScreen(screen, options), png, error)) << error;
  return Decode(png);
}

// The pixels of cell (row, column) as rows of '#' (foreground), '.' (background) and '?'
// (any other colour), for messages that show the cell.
std::string CellPattern(const Rgb& rgb, int row, int column, uint32_t fg, uint32_t bg) {
  std::string out;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const uint32_t c = rgb.At(column * kCellWidth + x, row * kCellHeight + y);
      out += c == fg && c != bg ? '#' : c == bg ? '.' : '?';
    }
    out += '\n';
  }
  return out;
}

std::string BitmapPattern(const Bitmap& bitmap) {
  std::string out;
  for (const char* line : bitmap) out += std::string(line) + "\n";
  return out;
}

// Expects cell (row, column) to show `bitmap` in `fg` on `bg` (all background when the two
// are one colour).
void ExpectCell(const Rgb& rgb, int row, int column, const Bitmap& bitmap, uint32_t fg,
                uint32_t bg) {
  std::string expected = BitmapPattern(bitmap);
  if (fg == bg) std::replace(expected.begin(), expected.end(), '#', '.');
  EXPECT_EQ(CellPattern(rgb, row, column, fg, bg), expected) << "cell " << row << "," << column;
}

ScreenSnapshot BlankScreen(int mode = 3) {
  ScreenSnapshot screen;
  screen.mode = mode;
  screen.cursor.hidden = true;
  for (size_t i = 0; i < screen.cells.size(); i += 2) {
    screen.cells[i] = 0x20;
    screen.cells[i + 1] = 0x07;
  }
  return screen;
}

void Put(ScreenSnapshot& screen, int row, int column, uint8_t character, uint8_t attribute) {
  const size_t at = static_cast<size_t>(row * 160 + column * 2);
  screen.cells[at] = character;
  screen.cells[at + 1] = attribute;
}

// Every attribute once, row = background, column = foreground, each cell one of the hand
// glyphs in turn.
ScreenSnapshot EveryAttribute() {
  ScreenSnapshot screen = BlankScreen();
  for (int a = 0; a < 256; ++a) {
    const HandGlyph& glyph = kHandGlyphs[static_cast<size_t>(a) % std::size(kHandGlyphs)];
    Put(screen, a >> 4, (a & 15) * 2 + (a >> 4) % 2, glyph.byte, static_cast<uint8_t>(a));
  }
  return screen;
}

TEST(ScreenPicture, IsSevenHundredTwentyByFourHundred) {
  const Rgb rgb = PictureOf(BlankScreen());
  EXPECT_EQ(rgb.width, 720);
  EXPECT_EQ(rgb.height, 400);
}

TEST(ScreenPicture, GlyphsInEveryAttributeWithBrightBackgrounds) {
  const Rgb rgb = PictureOf(EveryAttribute());
  for (int a = 0; a < 256; ++a) {
    const HandGlyph& glyph = kHandGlyphs[static_cast<size_t>(a) % std::size(kHandGlyphs)];
    ExpectCell(rgb, a >> 4, (a & 15) * 2 + (a >> 4) % 2, glyph.rows, kVgaRgb[a & 15],
               kVgaRgb[a >> 4]);
  }
}

TEST(ScreenPicture, BlinkingCellsInTheirVisiblePhaseOnDarkBackgrounds) {
  const Rgb rgb = PictureOf(EveryAttribute(), PictureOptions{.blink = true});
  for (int a = 0; a < 256; ++a) {
    const HandGlyph& glyph = kHandGlyphs[static_cast<size_t>(a) % std::size(kHandGlyphs)];
    ExpectCell(rgb, a >> 4, (a & 15) * 2 + (a >> 4) % 2, glyph.rows, kVgaRgb[a & 15],
               kVgaRgb[(a >> 4) & 7]);
  }
}

// The scan lines of cell (row, column) that differ from the background, as a bit mask.
uint16_t LitLines(const Rgb& rgb, int row, int column, uint32_t bg) {
  uint16_t lines = 0;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      if (rgb.At(column * kCellWidth + x, row * kCellHeight + y) != bg) {
        lines = static_cast<uint16_t>(lines | (1u << y));
      }
    }
  }
  return lines;
}

TEST(ScreenPicture, CursorWhereAndAsThePcShowsIt) {
  struct Case {
    int mode, start, end;
    bool hidden;
    int row, column;
    uint16_t lines;  // scan lines lit in the cursor's cell, whole rows in yellow
  };
  const Case cases[] = {
      {3, 6, 7, false, 5, 10, 0xF000},   // the BIOS's underline: the last quarter
      {3, 0, 7, false, 24, 79, 0xFFFF},  // a full block in the last cell
      {3, 3, 4, false, 0, 0, 0x03C0},    // the middle
      {3, 6, 1, false, 2, 3, 0xF00F},    // start below end: split, top and bottom
      {3, 0, 15, false, 2, 3, 0xFFFF},   // lines past the cell stop at its bottom
      {3, 6, 7, true, 5, 10, 0x0000},    // hidden
      {3, 6, 7, false, 25, 0, 0x0000},   // off the page
      {7, 11, 12, false, 1, 1, 0x3000},  // mode 7's own underline, of a 14-line cell
      {7, 0, 13, false, 1, 1, 0xFFFF},
  };
  for (const Case& c : cases) {
    ScreenSnapshot screen = BlankScreen(c.mode);
    screen.cursor.hidden = c.hidden;
    screen.cursor.start_line = c.start;
    screen.cursor.end_line = c.end;
    screen.cursor.row = c.row;
    screen.cursor.column = c.column;
    const uint8_t attribute = c.mode == 7 ? 0x0F : 0x1E;  // yellow on blue / intense
    if (c.row < 25) Put(screen, c.row, c.column, 0x20, attribute);
    const Rgb rgb = PictureOf(screen);
    const uint32_t fg = c.mode == 7 ? 0xFFFFFF : kVgaRgb[14];
    const int row = std::min(c.row, 24);
    const uint32_t bg = c.mode == 7 || row != c.row ? 0x000000 : kVgaRgb[1];
    EXPECT_EQ(LitLines(rgb, row, c.column, bg), c.lines)
        << "mode " << c.mode << " shape " << c.start << "-" << c.end;
    for (int y = 0; y < kCellHeight; ++y) {
      if ((c.lines & (1u << y)) == 0) continue;
      for (int x = 0; x < kCellWidth; ++x) {
        EXPECT_EQ(rgb.At(c.column * kCellWidth + x, row * kCellHeight + y), fg);
      }
    }
    // No other cell shows a cursor.
    EXPECT_EQ(LitLines(rgb, (row + 1) % 25, c.column, c.mode == 7 ? 0 : kVgaRgb[0]), 0);
  }
}

TEST(ScreenPicture, MonochromeAdapterLooks) {
  const Bitmap& a = kHandGlyphs[0].rows;
  Bitmap underlined = a;
  underlined[15] = "#########";
  const Bitmap none{".........", ".........", ".........", ".........", ".........", ".........",
                    ".........", ".........", ".........", ".........", ".........", ".........",
                    ".........", ".........", ".........", "........."};
  struct Case {
    uint8_t attribute;
    bool blink;
    const Bitmap* bitmap;
    uint32_t fg, bg;
  };
  const Case cases[] = {
      {0x07, false, &a, 0xAAAAAA, 0x000000},           // normal
      {0x0F, false, &a, 0xFFFFFF, 0x000000},           // intense
      {0x01, false, &underlined, 0xAAAAAA, 0x000000},  // underlined
      {0x09, false, &underlined, 0xFFFFFF, 0x000000},  // intense underlined
      {0x70, false, &a, 0x000000, 0xAAAAAA},           // reverse
      {0xF0, false, &a, 0x000000, 0xFFFFFF},           // reverse, bright background
      {0xF0, true, &a, 0x000000, 0xAAAAAA},            // reverse, blinking
      {0x87, false, &a, 0xAAAAAA, 0x000000},           // bit 7 on a normal cell
      {0x00, false, &none, 0xAAAAAA, 0x000000},        // invisible
      {0x88, false, &none, 0xAAAAAA, 0x000000},        // invisible
      {0x17, false, &a, 0xAAAAAA, 0x000000},           // a colour background is ignored
  };
  for (const Case& c : cases) {
    ScreenSnapshot screen = BlankScreen(7);
    Put(screen, 3, 4, 'A', c.attribute);
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int{c.attribute});
    ExpectCell(PictureOf(screen, PictureOptions{.blink = c.blink}), 3, 4, *c.bitmap, c.fg, c.bg);
  }
}

// A small program that shows a frame, colours and text, run headless through the program
// entry as any program runs.
const rt::ProgramAssembly& FramedProgram() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> built;
    std::string error;
    EXPECT_TRUE(rt::BuildScriptImage(
        "=A14,1\n=B\n5A2,10,40,8,2\n=A15,4\nNA5,,Hello ╬ █▀ A\n=A10,0\nNA20,5,A frame\nQUIT\n",
        "framed", built, error))
        << error;
    return built;
  }();
  static const rt::ProgramAssembly program = [] {
    rt::ProgramAssembly p;
    p.name = "framed";
    rt::InstallFullModuleSet(p);
    rt::AttachScript(p, image);
    return p;
  }();
  return program;
}

class PictureRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("picture_run_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  int Run(std::vector<std::string> args, std::string* err = nullptr) const {
    args.insert(args.begin(), {"framed", "--headless", "--clock", "1994-03-05T10:00:00", "--drive",
                               dir.string()});
    std::vector<char*> argv;
    for (std::string& word : args) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int status = RunProgram(static_cast<int>(args.size()), argv.data(), FramedProgram());
    const std::string text = ::testing::internal::GetCapturedStderr();
    if (err != nullptr) *err = text;
    return status;
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
};

// Every cell of the picture shows its dump's colours: the hand glyphs exactly, blanks as
// background, every other glyph in its two colours only.
TEST_F(PictureRunTest, PictureMatchesTheTextDumpCellByCell) {
  ASSERT_EQ(Run({"--keys", "dump:" + File("end.txt"), "--dump", File("end.png")}), 0);
  ScreenSnapshot dump;
  std::string error;
  ASSERT_TRUE(ParseDump(ReadFile(File("end.txt")), dump, error)) << error;
  const Rgb rgb = Decode(ReadFile(File("end.png")));
  ASSERT_EQ(rgb.width, 720);
  // The cursor: the BIOS's underline, the cell's last four scan lines.
  ASSERT_FALSE(dump.cursor.hidden);
  ASSERT_EQ(dump.cursor.start_line, 6);
  ASSERT_EQ(dump.cursor.end_line, 7);
  int hand_checked = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const size_t at = static_cast<size_t>(row * 160 + column * 2);
      const uint32_t fg = kVgaRgb[dump.cells[at + 1] & 15];
      const uint32_t bg = kVgaRgb[dump.cells[at + 1] >> 4];
      if (const HandGlyph* glyph = FindHandGlyph(dump.cells[at])) {
        Bitmap bitmap = glyph->rows;
        if (row == dump.cursor.row && column == dump.cursor.column) {
          for (int y = 12; y < 16; ++y) bitmap[static_cast<size_t>(y)] = "#########";
        }
        ExpectCell(rgb, row, column, bitmap, fg, bg);
        hand_checked += glyph->byte != 0x20;
      } else {
        const std::string pattern = CellPattern(rgb, row, column, fg, bg);
        EXPECT_EQ(pattern.find('?'), std::string::npos) << "cell " << row << "," << column;
        EXPECT_NE(pattern.find('#'), std::string::npos) << "cell " << row << "," << column;
      }
    }
  }
  EXPECT_GE(hand_checked, 5);  // ╬, █, ▀ and the A's
}

TEST_F(PictureRunTest, UpperCaseEndingIsAPictureToo) {
  ASSERT_EQ(Run({"--dump", File("END.PNG")}), 0);
  EXPECT_EQ(Decode(ReadFile(File("END.PNG"))).height, 400);
}

TEST_F(PictureRunTest, PictureThatCannotBeWrittenNamesTheFileAndEndsWith125) {
  std::string err;
  const std::string missing = File("no/such/folder/end.png");
  EXPECT_EQ(Run({"--dump", missing}, &err), 125);
  EXPECT_NE(err.find("cannot write dump " + missing), std::string::npos) << err;
  EXPECT_EQ(Run({"--keys", "dump:" + missing}, &err), 125);
  EXPECT_NE(err.find("cannot write dump " + missing), std::string::npos) << err;
}

}  // namespace
}  // namespace hosts
