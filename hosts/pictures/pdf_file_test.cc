// The PDF of screen pictures, read by poppler's tools: as many pages as pictures, each the
// size of the picture, and a page rendered at one pixel a point is the picture itself.
#include "hosts/pictures/pdf_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hosts/pictures/decoded_png.h"
#include "pc/display_adapter.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

// Renders three striped pictures through PdfPages and checks the file with outside programs
// instead of this project's own code. Stripes makes the pictures and, later, the expected pixels;
// pdfinfo checks the page count and size, and pdftoppm turns pages into PNG files that are decoded
// and compared pixel by pixel. Output returns what a command prints, or an empty string when it
// cannot be started. The test is skipped unless HavePoppler finds both tools.
std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

bool HavePoppler() {
  return std::system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") == 0;
}

// Each 9 x 16 cell is one colour, and `phase` moves them all on by one: the cell at x = 9, y = 16
// with phase 1 has colour 1 + 1 + 1 = 3. Pictures of different phases here differ in every pixel,
// so swapped pages cannot pass.
ScreenPicture Stripes(int phase) {
  ScreenPicture picture;
  picture.pixels.resize(static_cast<size_t>(kPictureWidth * kPictureHeight));
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      picture.pixels[static_cast<size_t>(y * kPictureWidth + x)] =
          static_cast<uint8_t>((x / 9 + y / 16 + phase) % 16);
    }
  }
  return picture;
}

TEST(PdfPages, PopplerReadsOnePageAPictureAndRendersItExactly) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) not installed";
  const fs::path dir = fs::temp_directory_path() / ("pdf_file_test." + std::to_string(getpid()));
  fs::create_directories(dir);
  PdfPages pdf;
  for (int i = 0; i < 3; ++i) pdf.Add(Stripes(i));
  EXPECT_EQ(pdf.pages(), 3u);
  const fs::path file = dir / "s.pdf";
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // pdfinfo opens it.
  std::ofstream(file, std::ios::binary) << pdf.Finish();

  const std::string info = Output("pdfinfo '" + file.string() + "' 2>&1");
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       720 x 400 pts"), std::string::npos) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;

  // Pages 1 and 3, the first and the last. Poppler counts from 1 and Stripes was called from 0,
  // hence `page - 1` below.
  for (int page = 1; page <= 3; page += 2) {
    const std::string out = (dir / ("p" + std::to_string(page))).string();
    ASSERT_EQ(std::system(("pdftoppm -png -r 72 -f " + std::to_string(page) + " -singlefile '" +
                           file.string() + "' '" + out + "'")
                              .c_str()),
              0);
    std::ifstream in(out + ".png", std::ios::binary);
    std::stringstream png;
    png << in.rdbuf();
    Rgb rgb;
    std::string error;
    ASSERT_TRUE(DecodePng(png.str(), rgb, error)) << error;
    ASSERT_EQ(rgb.width, kPictureWidth);
    ASSERT_EQ(rgb.height, kPictureHeight);
    const ScreenPicture expected = Stripes(page - 1);
    int wrong = 0;
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        wrong += rgb.At(x, y) != pc::kVgaColours[expected.At(x, y)];
      }
    }
    EXPECT_EQ(wrong, 0) << "page " << page;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hosts
