/*
 * Calls the renderer's functions directly, with no terminal, and compares whole CellLook and
 * CursorLook values, so a field that should have kept its default is checked as well. One sweep
 * covers the rules that hold for every cell; the tables after it pin single attributes, cursor
 * shapes and the notice's clipping.
 */
#include "hosts/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

namespace hosts {
namespace {

constexpr RenderOptions kBright{};
constexpr RenderOptions kBlink{true};

// Every byte in every attribute, in both modes and both meanings of bit 7: one printable
// glyph of one column, so no screen can move the terminal's cursor or send it a command.
TEST(TerminalRendererTest, NoCellEverYieldsAControlOrWideCharacter) {
  // wcwidth goes by the LC_CTYPE locale, and in the plain C locale it need not know the width of
  // line-drawing or accented characters, so a UTF-8 locale must be set first.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (const uint8_t mode : {uint8_t{3}, kMonochromeMode}) {
    for (const RenderOptions options : {kBright, kBlink}) {
      // The counters are int because a uint8_t wraps from 255 to 0 and would never end the loop.
      for (int character = 0; character < 256; ++character) {
        for (int attribute = 0; attribute < 256; ++attribute) {
          const CellLook look = LookOfCell(static_cast<uint8_t>(character),
                                           static_cast<uint8_t>(attribute), mode, options);
          // ASSERT rather than EXPECT stops at the first bad cell; the sweep visits 2 x 2 x 65536
          // cells, and one wrong rule could fail thousands of them.
          ASSERT_FALSE(IsControlCharacter(look.glyph)) << character << " " << attribute;
          ASSERT_EQ(wcwidth(static_cast<wchar_t>(look.glyph)), 1) << character;
          ASSERT_LT(look.foreground, 16);
          ASSERT_LT(look.background, 16);
        }
      }
    }
  }
}

TEST(TerminalRendererTest, CodePage437ShowsAsUnicodeWithBlanksForNulAndFF) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  // 1Bh, 0Dh and 7Fh matter most here: sent raw they would be escape, carriage return and delete,
  // but the PC draws them as an arrow, a note and a house.
  constexpr Case kCases[] = {{0x00, U' '},      {0xFF, U' '},      {0x01, U'\u263A'},
                             {0x1B, U'\u2190'}, {0x0D, U'\u266A'}, {0x7F, U'\u2302'},
                             {0x41, U'A'},      {0x80, U'\u00C7'}, {0x9B, U'\u00A2'},
                             {0xB3, U'\u2502'}, {0xDB, U'\u2588'}, {0xFE, U'\u25A0'}};
  for (const Case& c : kCases) {
    EXPECT_EQ(LookOfCell(c.byte, 0x07, 3, kBright).glyph, c.glyph) << int{c.byte};
  }
}

TEST(TerminalRendererTest, ColourAttributesSplitIntoForegroundAndBackground) {
  EXPECT_EQ(LookOfCell('x', 0x1E, 3, kBright), (CellLook{U'x', 14, 1, false, false}));
  // Bit 7: a bright background, or blinking with --blink.
  EXPECT_EQ(LookOfCell('x', 0x9E, 3, kBright), (CellLook{U'x', 14, 9, false, false}));
  // Background 9 loses its top bit to blinking: 9 & 7 = 1.
  EXPECT_EQ(LookOfCell('x', 0x9E, 3, kBlink), (CellLook{U'x', 14, 1, false, true}));
  EXPECT_EQ(LookOfCell('x', 0x01, 3, kBright).underline, false);  // only mode 7 underlines
}

TEST(TerminalRendererTest, MonochromeAttributesFollowTheAdapter) {
  struct Case {
    uint8_t attribute;
    RenderOptions options;
    CellLook look;
  };
  // Looks read glyph, foreground, background, underline, blink. The rows with 87h and F0h show
  // both meanings of bit 7: without blink it changes nothing on a normal cell but takes a reverse
  // cell's background from 7 to 15.
  const Case kCases[] = {
      {0x07, kBright, {U'x', 7, 0, false, false}},   // normal
      {0x0F, kBright, {U'x', 15, 0, false, false}},  // intense
      {0x01, kBright, {U'x', 7, 0, true, false}},    // underline
      {0x09, kBright, {U'x', 15, 0, true, false}},   // intense underline
      {0x70, kBright, {U'x', 0, 7, false, false}},   // reverse video
      {0x00, kBright, {U' ', 0, 0, false, false}},   // invisible
      {0x08, kBright, {U' ', 0, 0, false, false}},
      {0x88, kBlink, {U' ', 0, 0, false, false}},
      {0x87, kBlink, {U'x', 7, 0, false, true}},  // blinking
      {0x87, kBright, {U'x', 7, 0, false, false}},
      {0xF0, kBright, {U'x', 0, 15, false, false}},  // reverse, intense background
      {0x17, kBright, {U'x', 7, 0, false, false}},   // a background colour means nothing
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LookOfCell('x', c.attribute, kMonochromeMode, c.options), c.look)
        << std::hex << int{c.attribute};
  }
}

TEST(TerminalRendererTest, CursorIsAnUnderlineOrABlockOrHidden) {
  struct Case {
    CursorState cursor;
    uint8_t mode;
    CursorLook look;
  };
  // Cursors read row, column, start line, end line, hidden. 4-7 and 3-7 lie on either side of half
  // an 8-line cell. Rows that expect an invisible cursor still expect its position and shape,
  // since LookOfCursor fills them in regardless.
  const Case kCases[] = {
      {{5, 10, 6, 7, false}, 3, {true, 5, 10, CursorShape::kUnderline}},
      {{5, 10, 0, 7, false}, 3, {true, 5, 10, CursorShape::kBlock}},
      {{5, 10, 4, 7, false}, 3, {true, 5, 10, CursorShape::kUnderline}},
      {{5, 10, 3, 7, false}, 3, {true, 5, 10, CursorShape::kBlock}},
      {{0, 0, 7, 2, false}, 3, {true, 0, 0, CursorShape::kBlock}},  // split: large
      {{24, 79, 11, 12, false}, kMonochromeMode, {true, 24, 79, CursorShape::kUnderline}},
      {{24, 79, 0, 13, false}, kMonochromeMode, {true, 24, 79, CursorShape::kBlock}},
      {{5, 10, 6, 7, true}, 3, {false, 5, 10, CursorShape::kUnderline}},
      {{25, 0, 6, 7, false}, 3, {false, 25, 0, CursorShape::kUnderline}},  // off the page
      {{0, 80, 6, 7, false}, 3, {false, 0, 80, CursorShape::kUnderline}},
      {{-1, 0, 6, 7, false}, 3, {false, -1, 0, CursorShape::kUnderline}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LookOfCursor(c.cursor, c.mode), c.look)
        << c.cursor.row << "," << c.cursor.column << " " << c.cursor.start_line << "-"
        << c.cursor.end_line;
  }
}

TEST(TerminalRendererTest, TooSmallNoticeSaysWhatIsNeededAndFitsTheTerminal) {
  const std::vector<std::string> notice = TooSmallNotice(70, 20);
  ASSERT_EQ(notice.size(), 2u);
  // Columns come before rows in the notice, the reverse of the row, column order used for cursors.
  EXPECT_NE(notice[1].find("80 x 25"), std::string::npos);
  EXPECT_NE(notice[1].find("70 x 20"), std::string::npos);
  // One row keeps only the first line, and ten columns cut it to "Terminal t".
  const std::vector<std::string> tiny = TooSmallNotice(10, 1);
  ASSERT_EQ(tiny.size(), 1u);
  EXPECT_EQ(tiny[0].size(), 10u);
  EXPECT_TRUE(TooSmallNotice(0, 0).empty());
}

}  // namespace
}  // namespace hosts
