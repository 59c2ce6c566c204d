#include "hosts/terminal/terminal_compose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>

#include "hosts/testing/terminal_entries.h"
#include "hosts/testing/terminal_oracle.h"
#include "hosts/testing/terminal_vterm.h"

namespace hosts {
namespace {

using testing::VirtualTerminal;

void SetCell(ScreenSnapshot& page, int row, int column, uint8_t character, uint8_t attribute) {
  const size_t at = static_cast<size_t>(row * kScreenColumns + column) * 2;
  page.cells[at] = character;
  page.cells[at + 1] = attribute;
}

ScreenSnapshot Filled(uint8_t character, uint8_t attribute) {
  ScreenSnapshot page;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column)
      SetCell(page, row, column, character, attribute);
  }
  page.cursor.hidden = true;
  return page;
}

// A page of numbered text lines, as the file viewer shows a file from line `first`.
ScreenSnapshot Lines(int first) {
  ScreenSnapshot page = Filled(' ', 0x1F);
  for (int row = 1; row < 24; ++row) {
    const std::string text = "line " + std::to_string(first + row) + " of a longer text file";
    for (size_t i = 0; i < text.size(); ++i) {
      SetCell(page, row, static_cast<int>(i), static_cast<uint8_t>(text[i]), 0x1F);
    }
  }
  return page;
}

class FrameComposerTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadTerminalCaps(GetParam(), caps, error)) << error;
    ComposerOptions options;
    options.depth = DepthOfTerminal(caps);
    composer = std::make_unique<FrameComposer>(caps, options);
  }
  std::string Show(const ScreenSnapshot& page) {
    std::string out;
    composer->Compose(page, out);
    vt.Feed(out);
    return out;
  }
  // Every cell shows the page's glyph in its colours and attributes.
  void ExpectShows(const ScreenSnapshot& page) {
    EXPECT_EQ(testing::WrongCell(vt, page, {}, composer->options().depth), "");
  }

  TerminalCaps caps;
  std::unique_ptr<FrameComposer> composer;
  VirtualTerminal vt{kScreenRows, kScreenColumns};
};

TEST_P(FrameComposerTest, DrawsThePageAndThenOnlyWhatChanged) {
  ScreenSnapshot page = Filled('.', 0x1E);
  SetCell(page, 0, 0, 0xC9, 0x1F);
  SetCell(page, 24, 79, 0xBC, 0x1F);
  Show(page);
  ExpectShows(page);
  EXPECT_EQ(Show(page), "");
  SetCell(page, 12, 40, 0x1B, 0x4F);
  const std::string one = Show(page);
  EXPECT_LE(one.size(), 40u) << ::testing::PrintToString(one);
  ExpectShows(page);
}

// One line down in a viewer: the rows move by the terminal's scroll region, so only the
// new line is drawn.
TEST_P(FrameComposerTest, AScrolledPageMovesInsteadOfBeingRedrawn) {
  Show(Lines(0));
  // Without erasing in colour, the new line's blanks are written too.
  const size_t limit = caps.erases_in_colour ? 90 : 160;
  const std::string down = Show(Lines(1));
  ExpectShows(Lines(1));
  EXPECT_LE(down.size(), limit) << ::testing::PrintToString(down);
  const std::string up = Show(Lines(0));
  ExpectShows(Lines(0));
  EXPECT_LE(up.size(), limit) << ::testing::PrintToString(up);
}

// The scroll region a scroll leaves set outlives a change of the terminal's size: the
// frames after it must not move the cursor by line feeds that would scroll it.
TEST_P(FrameComposerTest, AScrollRegionLeftSetSurvivesAResize) {
  Show(Lines(0));
  Show(Lines(1));
  for (const auto& [rows, columns] : {std::pair{30, 100}, std::pair{25, 80}}) {
    vt.Resize(rows, columns);
    composer->SetSize(rows, columns);
    ScreenSnapshot page = Lines(7);
    for (int row = 0; row < kScreenRows; row += 2) SetCell(page, row, 79, 'x', 0x4E);
    Show(page);
    ExpectShows(page);
  }
}

// Frame after frame of a page that changes the ways programs change it: cells here and
// there, a stretch of a row recoloured or blanked, rows scrolled up or down, a switch to
// the monochrome mode and back, the cursor moved; some frames change nothing. Whatever
// the composer keeps from the frames before, the terminal shows each page exactly.
TEST_P(FrameComposerTest, EveryFrameOfAChangingPageShowsExactly) {
  std::mt19937 random(11);
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  constexpr uint8_t kCharacters[] = {' ', 'x', 'Q', 0xDB, 0xC4, 0xB3, 0xB0, 0x00, 0x1B, 0xFE};
  constexpr uint8_t kAttributes[] = {0x1F, 0x1E, 0x70, 0x07, 0x4F, 0x0F, 0x9E, 0x01, 0x88, 0x30};
  const auto character = [&] { return kCharacters[pick(std::size(kCharacters))]; };
  const auto attribute = [&] { return kAttributes[pick(std::size(kAttributes))]; };
  ScreenSnapshot page = Lines(0);
  for (int frame = 0; frame < 400; ++frame) {
    switch (pick(7)) {
      case 0:
        for (int n = pick(6); n >= 0; --n)
          SetCell(page, pick(25), pick(80), character(), attribute());
        break;
      case 1: {
        const int row = pick(25), from = pick(80), to = from + pick(80 - from);
        const uint8_t a = attribute(), c = pick(2) != 0 ? ' ' : character();
        for (int column = from; column <= to; ++column) SetCell(page, row, column, c, a);
        break;
      }
      case 2: {
        const int top = pick(20), bottom = top + 3 + pick(25 - top - 3), shift = 1 + pick(3);
        const size_t row_bytes = kScreenColumns * 2;
        uint8_t* const cells = page.cells.data();
        if (pick(2) != 0) {
          std::memmove(cells + top * row_bytes, cells + (top + shift) * row_bytes,
                       (bottom - top + 1 - shift) * row_bytes);
        } else {
          std::memmove(cells + (top + shift) * row_bytes, cells + top * row_bytes,
                       (bottom - top + 1 - shift) * row_bytes);
        }
        break;
      }
      case 3:
        page.mode = page.mode == kMonochromeMode ? pc::kColourTextMode : kMonochromeMode;
        break;
      case 4:
        page.cursor.hidden = pick(3) == 0;
        page.cursor.row = pick(25);
        page.cursor.column = pick(80);
        break;
      default:
        break;
    }
    Show(page);
    SCOPED_TRACE(frame);
    ExpectShows(page);
    if (HasFailure()) return;
  }
}

TEST_P(FrameComposerTest, ErasedRunsShowTheirBackground) {
  Show(Filled('x', 0x1E));
  ScreenSnapshot page = Filled('x', 0x1E);
  for (int column = 5; column < 80; ++column) SetCell(page, 3, column, ' ', 0x40);
  for (int column = 10; column < 30; ++column) SetCell(page, 4, column, ' ', 0x20);
  Show(page);
  ExpectShows(page);
  if (DepthOfTerminal(caps) == ColourDepth::k256) {
    EXPECT_EQ(vt.Cell(3, 79).background.index, TerminalColour(4, ColourDepth::k256));
    EXPECT_EQ(vt.Cell(4, 29).background.index, TerminalColour(2, ColourDepth::k256));
    EXPECT_EQ(vt.Cell(4, 30).background.index, TerminalColour(1, ColourDepth::k256));
  }
}

// A full block is a blank in the block's colour, so that no font draws a seam between
// rows of blocks; where the colour cannot be a background (bright at 8 colours), and for
// a blinking block, the glyph stays.
TEST_P(FrameComposerTest, FullBlocksAreBlanksInTheirColour) {
  const ColourDepth depth = DepthOfTerminal(caps);
  ScreenSnapshot page = Filled(' ', 0x17);
  for (int column = 0; column < 80; ++column) {
    SetCell(page, 2, column, 0xDB, 0x12);  // green on blue
    SetCell(page, 3, column, 0xDB, 0x1E);  // yellow on blue
  }
  const std::string bytes = Show(page);
  size_t glyphs = 0;
  for (size_t at = bytes.find("\u2588"); at != std::string::npos;
       at = bytes.find("\u2588", at + 1)) {
    ++glyphs;
  }
  EXPECT_EQ(glyphs, depth == ColourDepth::kEight ? 80u : 0u);
  const testing::TerminalCell dark = vt.Cell(2, 40), bright = vt.Cell(3, 40);
  EXPECT_EQ(dark.glyph, U' ');
  EXPECT_EQ(dark.background.index, TerminalColour(2, depth));
  if (depth == ColourDepth::kEight) {
    EXPECT_EQ(bright.glyph, U'\u2588');
    EXPECT_TRUE(bright.bold);
  } else {
    EXPECT_EQ(bright.glyph, U' ');
    EXPECT_EQ(bright.background.index, TerminalColour(14, depth));
  }
  ComposerOptions blinking = composer->options();
  blinking.render.blink = true;
  EXPECT_EQ(ShownLook(LookOfCell(0xDB, 0x92, 3, blinking.render), depth).glyph, U'\u2588');
  EXPECT_EQ(ShownLook(LookOfCell(0xDB, 0x07, 3, {}), ColourDepth::kNone).glyph, U'\u2588');
}

TEST_P(FrameComposerTest, LeavingResetsTheRegionAndShowsTheCursor) {
  Show(Lines(0));
  Show(Lines(1));
  std::string out;
  composer->ComposeLeave({3, 0, 6, 7, false}, out);
  vt.Feed(out);
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor_row(), 3);
  vt.Feed(
      "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(vt.cursor_row(), 24);  // the line feeds reached the terminal's last row
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameComposerTest, ::testing::ValuesIn(kTerminalEntries),
                         EntryTestName);

// The colour depth per entry, with COLORTERM and with --colors, and the bytes that set
// brown (PC 6) and yellow (PC 14) as the text colour at that depth.
TEST(ColourDepthTest, EachEntryColourtermAndChoiceGivesItsDepthAndItsBytes) {
  struct Case {
    const char* entry;
    const char* colorterm;
    std::optional<ColourDepth> forced;
    ColourDepth depth;
    const char* brown;
    const char* yellow;
  };
  const Case kCases[] = {
      {"xterm", "", {}, ColourDepth::kEight, "\033[33m", "\033[33m"},
      {"xterm",
       "truecolor",
       {},
       ColourDepth::kDirect,
       "\033[38;2;170;85;0m",
       "\033[38;2;255;255;85m"},
      {"xterm", "", ColourDepth::k256, ColourDepth::k256, "\033[38;5;130m", "\033[38;5;227m"},
      {"xterm", "", ColourDepth::kSixteen, ColourDepth::kSixteen, "\033[33m", "\033[93m"},
      {"xterm", "24bit", ColourDepth::kSixteen, ColourDepth::kSixteen, "\033[33m", "\033[93m"},
      {"linux", "", {}, ColourDepth::kEight, "\033[33m", "\033[33m"},
      {"linux", "24bit", {}, ColourDepth::kDirect, "\033[38;2;170;85;0m", "\033[38;2;255;255;85m"},
      {"xterm-256color", "", {}, ColourDepth::k256, "\033[38;5;130m", "\033[38;5;227m"},
      {"xterm-256color",
       "truecolor",
       {},
       ColourDepth::kDirect,
       "\033[38;2;170;85;0m",
       "\033[38;2;255;255;85m"},
      {"xterm-256color", "yes", {}, ColourDepth::k256, "\033[38;5;130m", "\033[38;5;227m"},
      {"xterm-256color", "", ColourDepth::kEight, ColourDepth::kEight, "\033[33m", "\033[33m"},
      {"xterm-direct", "", ColourDepth::kSixteen, ColourDepth::kSixteen, "\033[33m", "\033[93m"},
      {"vt100", "truecolor", {}, ColourDepth::kNone, "", ""},
      {"vt100", "", ColourDepth::k256, ColourDepth::k256, "\033[38;5;130m", "\033[38;5;227m"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.entry) + " COLORTERM=" + c.colorterm);
    TerminalCaps caps;
    std::string error;
    ASSERT_TRUE(LoadTerminalCaps(c.entry, caps, error)) << error;
    const ColourDepth depth = ChooseDepth(caps, c.colorterm, c.forced);
    EXPECT_EQ(depth, c.depth);
    UseColourDepth(caps, depth);
    if (depth == ColourDepth::kNone) continue;
    EXPECT_EQ(Param(caps.setaf, TerminalColour(6, depth)), c.brown);
    EXPECT_EQ(Param(caps.setaf, TerminalColour(14, depth)), c.yellow);
  }
}

// Direct colour forced on an entry that has 8 colours: the terminal gets the exact VGA
// colours.
TEST(ColourDepthTest, ForcedDirectColourReachesTheTerminalExactly) {
  TerminalCaps caps;
  std::string error;
  ASSERT_TRUE(LoadTerminalCaps("xterm", caps, error)) << error;
  UseColourDepth(caps, ColourDepth::kDirect);
  ComposerOptions options;
  options.depth = ColourDepth::kDirect;
  FrameComposer composer(caps, options);
  ScreenSnapshot page = Filled('x', 0x6E);  // yellow on brown
  std::string out;
  composer.Compose(page, out);
  VirtualTerminal vt{kScreenRows, kScreenColumns};
  vt.Feed(out);
  EXPECT_FALSE(vt.Cell(3, 3).foreground.indexed);
  EXPECT_EQ(vt.Cell(3, 3).foreground.rgb, 0xFFFF55u);
  EXPECT_EQ(vt.Cell(3, 3).background.rgb, 0xAA5500u);
}

// An entry whose cup computes its row through products beyond any integer's range: the
// terminal gets what libtinfo makes of it, whose stack holds C ints.
TEST(FrameComposerCapsTest, ACraftedCursorMoveGivesLibtinfosBytes) {
  TerminalCaps caps;
  std::string error;
  ASSERT_TRUE(LoadTerminalCaps("xterm", caps, error)) << error;
  caps.cup = "\033[%i%p1%{999999999}%*%{999999999}%*%{999999995}%*%{471159300}%+%d;%p2%dH";
  FrameComposer composer(caps, ComposerOptions{});
  std::string out;
  composer.ComposeLeave({0, 0, 6, 7, false}, out);
  EXPECT_TRUE(out.ends_with("\033[-1;1H")) << ::testing::PrintToString(out);
}

TEST(TerminalCapsTest, UnknownEntriesAreReported) {
  TerminalCaps caps;
  std::string error;
  EXPECT_FALSE(LoadTerminalCaps("no-such-terminal", caps, error));
  EXPECT_NE(error.find("no-such-terminal"), std::string::npos);
  ASSERT_TRUE(LoadTerminalCaps("screen", caps, error));
  // screen names a mouse but not how to switch it on: the SGR fallback.
  EXPECT_EQ(caps.mouse_on, "\033[?1000h\033[?1006h");
  ASSERT_TRUE(LoadTerminalCaps("xterm-256color", caps, error));
  EXPECT_EQ(caps.mouse_on, "\033[?1006;1000h");
  EXPECT_FALSE(caps.keys.empty());
}

}  // namespace
}  // namespace hosts
