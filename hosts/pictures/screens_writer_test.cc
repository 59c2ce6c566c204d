// The targets --screens takes and the files it writes for them.
#include "hosts/pictures/screens_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hosts/screen_dump.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;
using Form = ScreensTarget::Form;

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison in the calling test.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ScreensTarget, TheNameSaysTheForm) {
  // Without a % the name is a PDF or a folder, and TOUR.PDF shows that the ending's case does not
  // matter. A pattern splits at its last slash: a/b/s%04d.html puts screen 1 in a/b/s0001.html and
  // the index beside it in a/b.
  const struct {
    std::string text;
    Form form;
    std::string first, index;  // the first screen's file and index.html ("" for a PDF)
    ScreenFileFormat format;
  } cases[] = {
      {"tour.pdf", Form::kPdf, "", "", ScreenFileFormat::kPng},
      {"out/TOUR.PDF", Form::kPdf, "", "", ScreenFileFormat::kPng},
      {"shots", Form::kFolder, "shots/screen-001.png", "shots/index.html", ScreenFileFormat::kPng},
      {"shots/", Form::kFolder, "shots/screen-001.png", "shots/index.html", ScreenFileFormat::kPng},
      {"s%d.txt", Form::kPattern, "s1.txt", "index.html", ScreenFileFormat::kText},
      {"a/b/s%04d.html", Form::kPattern, "a/b/s0001.html", "a/b/index.html",
       ScreenFileFormat::kHtml},
      {"100%%-%d.png", Form::kPattern, "100%-1.png", "index.html", ScreenFileFormat::kPng},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<ScreensTarget> target = ParseScreensTarget(c.text, error);
    ASSERT_TRUE(target) << c.text << ": " << error;
    EXPECT_EQ(target->form, c.form) << c.text;
    // A PDF target has no file for each screen and no index, so the checks below do not apply to
    // it; its format column is not compared.
    if (c.form == Form::kPdf) {
      EXPECT_EQ(target->pdf, c.text);
      continue;
    }
    EXPECT_EQ(target->Path(1), c.first) << c.text;
    EXPECT_EQ(target->IndexPath(), c.index) << c.text;
    EXPECT_EQ(target->format, c.format) << c.text;
  }
  // In turn: no name at all, a conversion other than d, two numbers, a % with no conversion, a
  // number in the folder as well as the name, and a zero width. Each must also give a reason in
  // `error`.
  for (const std::string bad : {"", "s%s.png", "s%d-%d.png", "s%.png", "%d/s%d.png", "s%00d.png"}) {
    std::string error;
    EXPECT_FALSE(ParseScreensTarget(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// The process id in the folder's name keeps test processes running at once apart, and removing the
// folder after each test lets the next start empty.
class ScreensFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("screens_writer_test." + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

ScreenSnapshot Screen(char c) {
  ScreenSnapshot d;
  d.mode = 3;
  // Cells are pairs of a character and its attribute, hence the step of two. Attribute 0x1F is
  // bright white (15) on blue (1).
  for (size_t i = 0; i < d.cells.size(); i += 2) {
    d.cells[i] = static_cast<uint8_t>(c);
    d.cells[i + 1] = 0x1F;
  }
  return d;
}

TEST_F(ScreensFiles, EachScreenIsAFileAndTheIndexShowsThemWithTheirTimes) {
  std::string error;
  std::optional<ScreensTarget> target =
      ParseScreensTarget((dir_ / "new" / "s%d.txt").string(), error);
  ASSERT_TRUE(target) << error;
  ScreensWriter writer(*target, {});
  ASSERT_TRUE(writer.Start(error)) << error;
  // Times are microseconds: 1500000 is 1.5 s, shown as 0:01.50, and 61234567 is one minute and
  // 1.234567 s, shown as 1:01.23.
  writer.Screen(Screen('a'), 1500000);
  writer.Screen(Screen('b'), 61234567);
  ASSERT_TRUE(writer.Finish(error)) << error;
  EXPECT_EQ(Read(dir_ / "new" / "s1.txt"), FormatDump(Screen('a')));
  EXPECT_EQ(Read(dir_ / "new" / "s2.txt"), FormatDump(Screen('b')));
  const std::string index = Read(dir_ / "new" / "index.html");
  EXPECT_NE(index.find("Screen 1 at 0:01.50 (<a href=\"s1.txt\">s1.txt</a>)"), std::string::npos)
      << index;
  EXPECT_NE(index.find("Screen 2 at 1:01.23"), std::string::npos) << index;
  EXPECT_EQ(writer.count(), 2);
}

TEST_F(ScreensFiles, AFolderIsMadeOnlyWhereItCanBe) {
  std::string error;
  const fs::path file = dir_ / "plain";
  std::ofstream(file) << "x";
  ScreensWriter on_file(*ParseScreensTarget(file.string(), error), {});
  EXPECT_FALSE(on_file.Start(error));
  EXPECT_EQ(error, "cannot write screens " + file.string() + ": not a folder");
  // Neither a nor a/b exists, and Start makes just the last folder of a path, so the system's
  // reason comes back. In the test above only the last folder was missing.
  ScreensWriter deep(*ParseScreensTarget((dir_ / "a" / "b").string(), error), {});
  EXPECT_FALSE(deep.Start(error));
  EXPECT_EQ(error,
            "cannot write screens " + (dir_ / "a" / "b").string() + ": No such file or directory");
}

TEST_F(ScreensFiles, APdfHasAPageAScreen) {
  std::string error;
  const std::string pdf = (dir_ / "s.pdf").string();
  ScreensWriter writer(*ParseScreensTarget(pdf, error), {});
  ASSERT_TRUE(writer.Start(error));
  for (char c : {'x', 'y', 'z'}) writer.Screen(Screen(c), 0);
  ASSERT_TRUE(writer.Finish(error)) << error;
  const std::string bytes = Read(pdf);
  EXPECT_TRUE(bytes.starts_with("%PDF-1.4\n"));
  // The page objects are three numbers apart, starting at 3, so another object added to each page
  // would change this list.
  EXPECT_NE(bytes.find("/Type /Pages /Kids [3 0 R 6 0 R 9 0 R] /Count 3"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "index.html"));
}

}  // namespace
}  // namespace hosts
