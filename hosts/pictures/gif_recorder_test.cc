// GIF recordings read back with giflib's reader: each frame draws only the pixels that
// changed, the composed frames are the screens' pictures, and the delays follow the run's
// clock without drift.
#include "hosts/pictures/gif_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/pictures/decoded_gif.h"
#include "pc/display_adapter.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

ScreenSnapshot Blank() {
  ScreenSnapshot d;
  d.mode = 3;
  for (size_t i = 0; i < d.cells.size(); i += 2) {
    d.cells[i] = ' ';
    d.cells[i + 1] = 0x07;
  }
  d.cursor.row = 24;
  d.cursor.start_line = 6;
  d.cursor.end_line = 7;
  return d;
}

// Takes the screen by value and returns the altered copy, so the caller's screen stays as it was
// and can serve as the state before a change. The text has to fit on the screen from the given
// cell.
ScreenSnapshot With(ScreenSnapshot d, int row, int column, const std::string& text,
                    uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    // A cell is two bytes, the character and then its attribute. With 160 bytes a row, row 10 and
    // column 30 give 10 * 160 + 30 * 2 = 1660.
    const size_t at = static_cast<size_t>(row * pc::kRowBytes + (column + static_cast<int>(i)) * 2);
    d.cells[at] = static_cast<uint8_t>(text[i]);
    d.cells[at + 1] = attribute;
  }
  return d;
}

class GifRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folders.
    // Within one process the tests follow one another, so they can share the file name r.gif.
    dir_ = fs::temp_directory_path() / ("gif_recorder_test." + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Records `screens` (each at its time), ending at `end_us` on the last of them.
  DecodedGif Record(const std::vector<std::pair<ScreenSnapshot, int64_t>>& screens, int64_t end_us,
                    GifSettings settings = {}) {
    // The order matters: Start opens the file, the frames come in the order of their times, and
    // Finish closes the file before DecodeGif reads it. The checks are EXPECT, since ASSERT cannot
    // be used in a function that returns a value.
    const std::string path = (dir_ / "r.gif").string();
    GifRecorder recorder(path, settings);
    std::string error;
    EXPECT_TRUE(recorder.Start(error)) << error;
    for (const auto& [screen, micros] : screens) recorder.Frame(screen, micros);
    // Finish needs the screen the run ends on, taken here from the last entry, so the list must
    // not be empty.
    EXPECT_TRUE(recorder.Finish(screens.back().first, end_us, error)) << error;
    DecodedGif gif;
    EXPECT_TRUE(DecodeGif(path, gif, error)) << error;
    return gif;
  }

  fs::path dir_;
};

TEST_F(GifRecording, FramesDrawWhatChangedAndComposeTheScreens) {
  const ScreenSnapshot a = With(Blank(), 0, 0, "Title", 0x1E);
  // Black blanks become cells of colours 4 and 15, so no pixel of the five cells keeps its colour.
  // That is why the second frame is exactly 5 cells wide and one high, with nothing trimmed.
  const ScreenSnapshot b = With(a, 10, 30, "Hello", 0x4F);
  ScreenSnapshot c = b;
  // The old cursor is at row 24, column 0. One block must cover both places: from y = 3 * 16 + 12
  // = 60 down to 400, 340 pixels, and from x = 0 to 71 * 9 = 639.
  c.cursor.row = 3, c.cursor.column = 70;  // only the cursor moves
  const DecodedGif gif = Record({{a, 0}, {b, 500000}, {c, 1000000}}, 2000000);
  EXPECT_EQ(gif.width, kPictureWidth);
  EXPECT_EQ(gif.height, kPictureHeight);
  ASSERT_EQ(gif.colours.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(gif.colours[i], pc::kVgaColours[i]) << i;
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.frames.size(), 3u);
  const struct {
    int left, top, width, height;
  } parts[] = {
      {0, 0, kPictureWidth, kPictureHeight},
      {30 * pc::kCellWidth, 10 * pc::kCellHeight, 5 * pc::kCellWidth, pc::kCellHeight},
      // The old and the new cursor's scan lines (12 to 15 of their cells).
      {0, 3 * pc::kCellHeight + 12, 71 * pc::kCellWidth, 21 * pc::kCellHeight + 4},
  };
  const ScreenSnapshot* screens[] = {&a, &b, &c};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gif.frames[i].left, parts[i].left) << i;
    EXPECT_EQ(gif.frames[i].top, parts[i].top) << i;
    EXPECT_EQ(gif.frames[i].width, parts[i].width) << i;
    EXPECT_EQ(gif.frames[i].height, parts[i].height) << i;
    // The decoded frame's screen is the whole composed picture, not just its block, so a block
    // that missed a changed pixel would fail here.
    EXPECT_EQ(gif.frames[i].screen, DrawScreen(*screens[i], {}).pixels) << "frame " << i;
  }
  EXPECT_EQ(gif.frames[0].delay, 50);
  EXPECT_EQ(gif.frames[1].delay, 50);
  EXPECT_EQ(gif.frames[2].delay, 100);
}

// 30 changes 1/70 s apart: each delay rounds, but their sum is the run's length; changes
// closer than the shortest delay share a frame.
TEST_F(GifRecording, DelaysCarryTheirRoundingAndNeverGoBelowTheShortest) {
  std::vector<std::pair<ScreenSnapshot, int64_t>> screens;
  ScreenSnapshot screen = Blank();
  for (int i = 0; i < 30; ++i) {
    // The column grows with each step while the row wraps after 24, so a star always lands on an
    // untouched cell and no two screens in a row are equal.
    screen = With(screen, i % 25, i, "*", 0x0E);
    screens.push_back({screen, i * 1000000 / 70});
  }
  const int64_t end = 29 * 1000000 / 70 + 3000000;
  const DecodedGif gif = Record(screens, end);
  // The end is 414285 + 3000000 = 3414285 microseconds, which rounds to 341 hundredths.
  EXPECT_EQ(gif.TotalDelay(), (end + 5000) / 10000);
  ASSERT_FALSE(gif.frames.empty());
  EXPECT_LT(gif.frames.size(), 30u);
  // The last frame is left out because its delay is set by the end of the run, not by a later
  // change.
  for (size_t i = 0; i + 1 < gif.frames.size(); ++i) {
    EXPECT_GE(gif.frames[i].delay, kMinGifDelay) << i;
  }
  EXPECT_EQ(gif.frames.back().screen, DrawScreen(screen, {}).pixels);
}

TEST_F(GifRecording, IdleStretchesAreCappedAndLoopingIsAChoice) {
  const ScreenSnapshot a = With(Blank(), 1, 1, "a", 0x07);
  const ScreenSnapshot b = With(a, 2, 2, "b", 0x07);
  GifSettings settings;
  settings.idle_limit_us = 1500000;
  settings.loop = false;
  // 50 s, then 0.25 s, then 20 s before the end: capped to 1.5, 0.25, 1.5.
  const DecodedGif gif = Record({{a, 0}, {b, 50000000}, {a, 50250000}}, 70250000, settings);
  EXPECT_FALSE(gif.loops);
  ASSERT_EQ(gif.frames.size(), 3u);
  // The limit of 1500000 microseconds is 150 hundredths. The middle stretch of 250000 is below it
  // and stays at 25.
  EXPECT_EQ(gif.frames[0].delay, 150);
  EXPECT_EQ(gif.frames[1].delay, 25);
  EXPECT_EQ(gif.frames[2].delay, 150);
}

// A pause longer than a delay can say (655.35 s) goes on in further frames.
TEST_F(GifRecording, ALongPauseKeepsItsLength) {
  const ScreenSnapshot a = With(Blank(), 0, 0, "wait", 0x07);
  // The final screen comes at the very moment the run ends, and must still be drawn although no
  // time is left for it.
  const DecodedGif gif = Record({{a, 0}, {With(a, 0, 5, "!", 0x07), 1000000000}}, 1000000000);
  EXPECT_EQ(gif.TotalDelay(), 100000);
  // 1000 s are 100000 hundredths, more than the 65535 one delay can hold, so the first screen
  // needs at least two frames and the last screen one more. How the pause is split is left open.
  ASSERT_GE(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames.back().screen, DrawScreen(With(a, 0, 5, "!", 0x07), {}).pixels);
}

TEST_F(GifRecording, AFileThatCannotBeWrittenIsTold) {
  GifRecorder missing((dir_ / "no" / "r.gif").string(), {});
  std::string error;
  EXPECT_FALSE(missing.Start(error));
  EXPECT_EQ(error, "cannot write recording " + (dir_ / "no" / "r.gif").string() +
                       ": No such file or directory");
  // On Linux /dev/full opens normally and refuses what is written to it. Frame returns nothing, so
  // the failure is only told by Finish.
  GifRecorder full("/dev/full", {});
  ASSERT_TRUE(full.Start(error)) << error;
  full.Frame(Blank(), 0);
  EXPECT_FALSE(full.Finish(With(Blank(), 0, 0, "x", 7), 100000, error));
  EXPECT_EQ(error, "cannot write recording /dev/full: No space left on device");
}

TEST(ChangedCells, CoversTheCellsThatLookDifferent) {
  const ScreenSnapshot a = Blank();
  EXPECT_TRUE(ChangedCells(a, a).empty());
  EXPECT_EQ(ChangedCells(a, With(a, 4, 10, "xy", 7)), (CellRect{4, 10, 1, 2}));
  // The letters stand at opposite corners of the block: rows 1 to 6 are 6 rows, columns 2 to 70
  // are 69 columns.
  EXPECT_EQ(ChangedCells(With(a, 1, 2, "x", 7), With(a, 6, 70, "y", 7)), (CellRect{1, 2, 6, 69}));
  ScreenSnapshot hidden = a;
  hidden.cursor.hidden = true;
  EXPECT_EQ(ChangedCells(a, hidden), (CellRect{24, 0, 1, 1}));
  ScreenSnapshot page = a;  // another page number or border shows nothing different
  page.page = 1;
  page.border = 4;
  EXPECT_TRUE(ChangedCells(a, page).empty());
  ScreenSnapshot mono = a;
  // The cells' bytes are the same, but a change of mode still counts as a change of the whole
  // screen.
  mono.mode = 7;
  EXPECT_EQ(ChangedCells(a, mono), kWholeScreen);
}

}  // namespace
}  // namespace hosts
