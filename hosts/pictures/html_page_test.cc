// HTML pages of screens, rendered by headless Chromium: the screenshot's colour at each
// cell's centre must be the colour that the adapter shows for the cell's attribute, as
// written out below. Skipped where Chromium is not installed (./dev.sh test installs it).
#include "hosts/pictures/html_page.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/pictures/decoded_png.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

// Must equal the body background in the page's style sheet, and no VGA colour may equal it,
// because ScreenBox finds the screen by it.
constexpr uint32_t kPageBackground = 0x202020;

// A missing file reads as no bytes, which DecodePng rejects, so a browser that wrote nothing gives
// false here.
bool DecodeFile(const fs::path& path, Rgb& rgb) {
  std::ifstream in(path, std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string error;
  return DecodePng(png, rgb, error);
}

// A browser named in the environment is taken without checking that it exists, so a wrong path
// fails the render and does not skip the test.
std::string Chromium() {
  if (const char* named = std::getenv("TEXTSTAGE_CHROMIUM")) return named;
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (fs::exists(name)) return name;
  }
  return "";
}

// Quotes a word for the shell. A single quote inside closes the string, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class HtmlPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium = Chromium();
    if (chromium.empty()) {
      GTEST_SKIP() << "Chromium is not installed (Debian package chromium; ./dev.sh test "
                      "installs it): the HTML pages are not checked in a browser";
    }
    // The process id keeps two build trees testing at once out of each other's folders.
    dir = fs::path(::testing::TempDir()) /
          ("html_page_" + std::to_string(getpid()) + "_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Renders `page` in headless Chromium (no sandbox: CI runs as root) and decodes the
  // screenshot.
  Rgb Render(const std::string& page) {
    const fs::path html = dir / "page.html";
    std::ofstream(html, std::ios::binary) << page;
    const fs::path shot = dir / "shot.png";
    const std::string command =
        "timeout 120 " + Quoted(chromium) +
        " --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run"
        " --user-data-dir=" +
        Quoted((dir / "profile").string()) +
        " --window-size=800,480 --screenshot=" + Quoted(shot.string()) + " " +
        Quoted("file://" + html.string()) + " >" + Quoted((dir / "log").string()) + " 2>&1";
    const int status = std::system(command.c_str());
    Rgb rgb;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    EXPECT_TRUE(DecodeFile(shot, rgb)) << "no screenshot; see " << (dir / "log");
    return rgb;
  }

  std::string chromium;
  fs::path dir;
};

// The screen's box in the screenshot: every pixel that is not the page's background.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

Box ScreenBox(const Rgb& rgb) {
  // Starts inside out, with left and top at the far edges, so the first screen pixel sets all four
  // sides. A picture of background alone keeps a negative width.
  Box box{rgb.width, rgb.height, 0, 0};
  for (int y = 0; y < rgb.height; ++y) {
    for (int x = 0; x < rgb.width; ++x) {
      if (rgb.At(x, y) == kPageBackground) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

// Compares each colour channel on its own, ends included, whichever of a and b is the brighter.
// Between 000000h and AA0000h, 550000h passes, but 0000AAh fails on blue.
bool Between(uint32_t c, uint32_t a, uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t v = (c >> shift) & 0xFF, x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    if (v < std::min(x, y) || v > std::max(x, y)) return false;
  }
  return true;
}

// How a cell must look: its glyph's colour and its background, as RGB, and whether the
// glyph shows at all.
struct Look {
  uint32_t foreground, background;
  bool glyph_shown = true;
};

// The colour adapter: the low four bits are the glyph's colour, the high four the
// background's; with blinking on, bit 7 blinks instead (the page shows the visible phase)
// and the background takes only bits 4 to 6.
Look ColourCell(uint8_t attribute) { return {kVgaRgb[attribute & 0x0F], kVgaRgb[attribute >> 4]}; }
Look BlinkingColourCell(uint8_t attribute) {
  return {kVgaRgb[attribute & 0x0F], kVgaRgb[(attribute >> 4) & 0x07]};
}

// The monochrome adapter's looks, each written out: light grey or white on black, black on
// light grey (or white), or nothing at all.
struct MonoCase {
  uint8_t attribute;
  Look plain;     // bit 7 brightens a reverse cell's background
  Look blinking;  // bit 7 blinks: the visible phase
};
constexpr uint32_t kBlack = 0x000000, kGrey = 0xAAAAAA, kWhite = 0xFFFFFF;
constexpr MonoCase kMonoCases[] = {
    {0x07, {kGrey, kBlack}, {kGrey, kBlack}},                  // normal
    {0x0F, {kWhite, kBlack}, {kWhite, kBlack}},                // intense
    {0x01, {kGrey, kBlack}, {kGrey, kBlack}},                  // underlined (the last scan line)
    {0x09, {kWhite, kBlack}, {kWhite, kBlack}},                // intense, underlined
    {0x17, {kGrey, kBlack}, {kGrey, kBlack}},                  // other backgrounds are black
    {0x87, {kGrey, kBlack}, {kGrey, kBlack}},                  // bit 7 on a normal cell
    {0x8F, {kWhite, kBlack}, {kWhite, kBlack}},                //
    {0x70, {kBlack, kGrey}, {kBlack, kGrey}},                  // reverse
    {0xF0, {kBlack, kWhite}, {kBlack, kGrey}},                 // reverse with bit 7
    {0x00, {kBlack, kBlack, false}, {kBlack, kBlack, false}},  // invisible
    {0x08, {kBlack, kBlack, false}, {kBlack, kBlack, false}},  //
    {0x80, {kBlack, kBlack, false}, {kBlack, kBlack, false}},  //
    {0x88, {kBlack, kBlack, false}, {kBlack, kBlack, false}},  //
};

Look MonoCell(uint8_t attribute, bool blinking) {
  for (const MonoCase& c : kMonoCases) {
    if (c.attribute == attribute) return blinking ? c.blinking : c.plain;
  }
  ADD_FAILURE() << "no monochrome case for attribute " << int{attribute};
  return {};
}

constexpr uint8_t kGlyphs[] = {0x20, 0xDB, 'W', 0x00, '<', '&', 0xB1, 0xFF};

// Each of `attributes` in turn on blanks, full blocks and letters; the cursor hidden.
ScreenSnapshot Screen(int mode, const std::vector<uint8_t>& attributes) {
  ScreenSnapshot screen;
  screen.mode = mode;
  screen.cursor.hidden = true;
  const size_t n = attributes.size();
  for (size_t i = 0; i < 2000; ++i) {
    screen.cells[i * 2] = kGlyphs[(i / n) % std::size(kGlyphs)];
    screen.cells[i * 2 + 1] = attributes[i % n];
  }
  return screen;
}

std::vector<uint8_t> EveryAttribute() {
  std::vector<uint8_t> all(256);
  for (size_t a = 0; a < all.size(); ++a) all[a] = static_cast<uint8_t>(a);
  return all;
}

std::vector<uint8_t> MonoAttributes() {
  std::vector<uint8_t> attributes;
  for (const MonoCase& c : kMonoCases) attributes.push_back(c.attribute);
  return attributes;
}

// The centre of each cell shows the background for a blank or a hidden glyph, the
// foreground for a full block, and a colour between the two for any other glyph (the font
// smooths its edges).
template <typename LookOf>
void ExpectCellCentres(const Rgb& rgb, const ScreenSnapshot& screen, LookOf look_of) {
  const Box box = ScreenBox(rgb);
  ASSERT_GT(box.right - box.left, 80 * 6);
  ASSERT_GT(box.bottom - box.top, 25 * 10);
  const double width = (box.right - box.left) / 80.0, height = (box.bottom - box.top) / 25.0;
  int wrong = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const size_t at = static_cast<size_t>(row * 160 + column * 2);
      const Look look = look_of(screen.cells[at + 1]);
      const uint32_t fg = look.foreground, bg = look.background;
      const uint32_t c = rgb.At(box.left + static_cast<int>((column + 0.5) * width),
                                box.top + static_cast<int>((row + 0.5) * height));
      const uint8_t byte = screen.cells[at];
      const bool blank = byte == 0x20 || byte == 0x00 || byte == 0xFF || !look.glyph_shown;
      const bool ok = blank ? c == bg : byte == 0xDB ? c == fg : Between(c, fg, bg);
      if (!ok && ++wrong <= 10) {
        ADD_FAILURE() << "cell " << row << "," << column << " byte " << int{byte} << " attribute "
                      << int{screen.cells[at + 1]} << ": " << std::hex << c << " for fg " << fg
                      << " bg " << bg;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(HtmlPage, IsSelfContainedTextWithMarkupCharactersEscaped) {
  ScreenSnapshot screen = Screen(3, EveryAttribute());
  screen.cells[0] = 0x01;  // ☺
  const std::string page = FormatHtmlPage(screen, {});
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("url("), std::string::npos);
  EXPECT_NE(page.find("&lt;"), std::string::npos);
  EXPECT_NE(page.find("&amp;"), std::string::npos);
  EXPECT_NE(page.find("\u263A"), std::string::npos);
  size_t rows = 0;
  for (size_t at = 0; (at = page.find("<div>", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(rows, 25u);
}

TEST_F(HtmlPageTest, ColourScreenInChromium) {
  const ScreenSnapshot screen = Screen(3, EveryAttribute());
  ExpectCellCentres(Render(FormatHtmlPage(screen, {})), screen, ColourCell);
}

TEST_F(HtmlPageTest, BlinkingAndMonochromeScreensInChromium) {
  const ScreenSnapshot colour = Screen(3, EveryAttribute());
  const PictureOptions blink{.blink = true};
  ExpectCellCentres(Render(FormatHtmlPage(colour, blink)), colour, BlinkingColourCell);
  const ScreenSnapshot mono = Screen(7, MonoAttributes());
  ExpectCellCentres(Render(FormatHtmlPage(mono, {})), mono,
                    [](uint8_t attribute) { return MonoCell(attribute, false); });
  ExpectCellCentres(Render(FormatHtmlPage(mono, blink)), mono,
                    [](uint8_t attribute) { return MonoCell(attribute, true); });
}

}  // namespace
}  // namespace hosts
