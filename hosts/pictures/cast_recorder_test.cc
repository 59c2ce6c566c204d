// Recordings: the file format, event times on the virtual clock, and a recorded tour of
// studymenu replayed through libvterm to the screen that the run's dump shows.
#include "hosts/pictures/cast_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/host_options.h"
#include "hosts/machine_setup.h"
#include "hosts/pictures/decoded_gif.h"
#include "hosts/pictures/decoded_png.h"
#include "hosts/pictures/png_file.h"
#include "hosts/run_on_host.h"
#include "hosts/run_program.h"
#include "hosts/screen_dump.h"
#include "hosts/testing/terminal_vterm.h"
#include "pc/cp437.h"
#include "programs/studymenu/studymenu_program.h"
#include "runtime/core/modules.h"
#include "runtime/core/run.h"
#include "runtime/core/script_source.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

// One event line of a recording, read back.
struct Event {
  int64_t micros = 0;
  std::string data;
};

// A recording read back: the header line without its newline, then the events in file order.
struct Cast {
  std::string header;
  std::vector<Event> events;
};

// Setting bit 0x20 turns a capital into a small letter, so 'B' and 'b' both give 11. `c` must be a
// hexadecimal digit.
int HexDigit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Reads `[S.UUUUUU, "o", "…"]`; false when the line is not that.
bool ParseEvent(const std::string& line, Event& event) {
  // Starts behind the opening bracket, which the next line checks.
  size_t i = 1;
  if (line.empty() || line[0] != '[') return false;
  int64_t seconds = 0, fraction = 0;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
    seconds = seconds * 10 + (line[i++] - '0');
  }
  if (i >= line.size() || line[i++] != '.') return false;
  // Exactly six digits are required, so the fraction is already in microseconds: 61.000007 gives
  // 61 * 1000000 + 7.
  for (int digits = 0; digits < 6; ++digits) {
    if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    fraction = fraction * 10 + (line[i++] - '0');
  }
  event.micros = seconds * 1000000 + fraction;
  const std::string middle = ", \"o\", \"";
  if (line.compare(i, middle.size(), middle) != 0) return false;
  i += middle.size();
  event.data.clear();
  // Stops at the first bare quote; an escaped one is consumed in the body together with its
  // backslash.
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\') {
      event.data += line[i];
      continue;
    }
    // The steps from here count on a complete escape after each backslash, which is how
    // AppendJsonString writes them.
    const char escape = line[++i];
    if (escape == 'u') {
      event.data += static_cast<char>(HexDigit(line[i + 3]) * 16 + HexDigit(line[i + 4]));
      EXPECT_EQ(line.substr(i + 1, 2), "00") << "only control bytes are escaped";
      // Moves to the last digit; the loop's own step goes past it.
      i += 4;
    } else {
      // The quote and the backslash stand for themselves.
      event.data += escape;
    }
  }
  // Nothing may follow the bracket. A line that ran out before its closing quote fails here as
  // well.
  return line.substr(i) == "\"]";
}

// getline removes each newline, so ParseEvent sees a line that ends with its bracket. A malformed
// line is reported as a failure, and reading goes on with the next.
Cast ReadCast(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Cast cast;
  std::getline(in, cast.header);
  for (std::string line; std::getline(in, line);) {
    Event event;
    EXPECT_TRUE(ParseEvent(line, event)) << line;
    cast.events.push_back(event);
  }
  return cast;
}

TEST(CastFormat, HeaderNamesTheCanonicalTerminal) {
  // With default settings neither the timestamp nor the idle limit appears.
  EXPECT_EQ(CastHeader({}),
            "{\"version\": 2, \"width\": 80, \"height\": 25, \"env\": {\"TERM\": "
            "\"xterm-256color\", \"LANG\": \"C.UTF-8\"}}\n");
  CastSettings settings;
  // Both optional fields are set, which fixes their order and shows the limit written as seconds
  // with six decimals.
  settings.timestamp = 762861600;
  settings.idle_limit_us = 2500000;
  EXPECT_EQ(CastHeader(settings),
            "{\"version\": 2, \"width\": 80, \"height\": 25, \"timestamp\": 762861600, "
            "\"idle_time_limit\": 2.500000, \"env\": {\"TERM\": \"xterm-256color\", "
            "\"LANG\": \"C.UTF-8\"}}\n");
}

TEST(CastFormat, EventEscapesControlsQuotesAndBackslashesKeepsUtf8) {
  std::string out;
  // The time has leading zeros in its fraction, which must survive. The last three bytes are one
  // UTF-8 character, which must come through unescaped between the quotes.
  AppendCastEvent(out, 61000007, "\x1b[H\"a\\b\"\r\n\x7f\xe2\x95\xac");
  EXPECT_EQ(out, "[61.000007, \"o\", \"\\u001b[H\\\"a\\\\b\\\"\\u000d\\u000a\\u007f╬\"]\n");
  Event event;
  // Drops the newline, as getline does for ReadCast.
  ASSERT_TRUE(ParseEvent(out.substr(0, out.size() - 1), event));
  EXPECT_EQ(event.data, "\x1b[H\"a\\b\"\r\n\x7f\xe2\x95\xac");
}

// A program that shows a line after each key.
const rt::ProgramAssembly& ThreeLines() {
  // Image and program are built on first use and shared by the later calls; the image comes first
  // because the program is assembled from it.
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> built;
    std::string error;
    EXPECT_TRUE(rt::BuildScriptImage("NA0,0,first\nAA\nNA1,0,second\nAA\nNA2,0,third\nAA\nQUIT\n",
                                     "three", built, error))
        << error;
    return built;
  }();
  static const rt::ProgramAssembly program = [] {
    rt::ProgramAssembly p;
    p.name = "three";
    rt::InstallFullModuleSet(p);
    rt::AttachScript(p, image);
    return p;
  }();
  return program;
}

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("recording_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left under the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the program within the test process as its command line would, with a fixed clock and its
  // own drive folder so that results repeat. Returns the exit status and, if asked, what went to
  // standard error.
  int Run(std::vector<std::string> args, std::string* err = nullptr) const {
    // Goes in front of the caller's words, because the program's name has to be the first
    // argument.
    args.insert(args.begin(),
                {"three", "--headless", "--clock", "1994-03-05T10:00:00", "--drive", dir.string()});
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, so `args` must stay unchanged until the run is
    // over.
    for (std::string& word : args) argv.push_back(word.data());
    // The closing null pointer is part of the argv convention but not of the count, which is taken
    // from `args`.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int status = RunProgram(static_cast<int>(args.size()), argv.data(), ThreeLines());
    // Fetching the text also ends the capture, so it is done even when the caller does not want
    // it.
    const std::string text = ::testing::internal::GetCapturedStderr();
    if (err != nullptr) *err = text;
    return status;
  }
  fs::path dir;
};

std::vector<int64_t> Times(const Cast& cast) {
  std::vector<int64_t> times;
  for (const Event& event : cast.events) times.push_back(event.micros);
  return times;
}

TEST_F(RecordingTest, EventsComeAtTheVirtualClockOfEachChange) {
  // The waits add up to the expected times: 1.5 s, then 1.5 + 2.25 = 3.75 s, then 3.75 + 0.125 =
  // 3.875 s.
  const std::string keys = "wait:1.5s a wait:2.25s b wait:0.125s c";
  ASSERT_EQ(Run({"--keys", keys, "--record", (dir / "run.cast").string()}), 0x2E);
  const Cast cast = ReadCast(dir / "run.cast");
  // The timestamp is the --clock time that Run sets, taken as UTC: 8829 days of 86400 s and 10
  // hours of 3600 s.
  EXPECT_NE(cast.header.find("\"timestamp\": 762861600,"), std::string::npos) << cast.header;
  // The first screen, each key's line, and the hand-back when the program ends at 3.875 s.
  EXPECT_EQ(Times(cast), (std::vector<int64_t>{0, 1500000, 3750000, 3875000}));
  // An ASSERT, because the lines after it index the events.
  ASSERT_EQ(cast.events.size(), 4u);
  EXPECT_NE(cast.events[0].data.find("first"), std::string::npos);
  EXPECT_NE(cast.events[1].data.find("second"), std::string::npos);
  EXPECT_NE(cast.events[2].data.find("third"), std::string::npos);
}

TEST_F(RecordingTest, IdleTimeLimitCapsPausesAndIsInTheHeader) {
  const std::string keys = "wait:1.5s a wait:2.25s b wait:0.125s c";
  ASSERT_EQ(
      Run({"--keys", keys, "--record", (dir / "run.cast").string(), "--idle-time-limit", "1"}),
      0x2E);
  const Cast cast = ReadCast(dir / "run.cast");
  EXPECT_NE(cast.header.find("\"idle_time_limit\": 1.000000"), std::string::npos);
  // The pauses of 1.5 s and 2.25 s are cut to 1 s each and the one of 0.125 s stays, giving 0, 1,
  // 2 and 2.125 s.
  EXPECT_EQ(Times(cast), (std::vector<int64_t>{0, 1000000, 2000000, 2125000}));
}

TEST_F(RecordingTest, SameRunGivesTheSameFile) {
  const std::string keys = "wait:1s a wait:1s b c";
  // The files are compared whole, header included, so the timestamp has to come from the set clock
  // rather than from the time of day.
  ASSERT_EQ(Run({"--keys", keys, "--record", (dir / "1.cast").string()}), 0x2E);
  ASSERT_EQ(Run({"--keys", keys, "--record", (dir / "2.cast").string()}), 0x2E);
  std::ifstream a(dir / "1.cast"), b(dir / "2.cast");
  std::stringstream one, two;
  one << a.rdbuf();
  two << b.rdbuf();
  EXPECT_EQ(one.str(), two.str());
}

TEST_F(RecordingTest, RecordingThatCannotBeWrittenNamesTheFileAndEndsWith125) {
  std::string err;
  // The folder `no` is never made, so this recording fails when its file is opened.
  const std::string missing = (dir / "no" / "run.cast").string();
  EXPECT_EQ(Run({"--keys", "a b c", "--record", missing}, &err), 125);
  EXPECT_NE(err.find("three: cannot write recording " + missing + ": "), std::string::npos) << err;
  // /dev/full can be opened but refuses each write for lack of space, so this covers an error that
  // shows only once data is written. Systems without the device skip it.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(Run({"--keys", "a b c", "--record", "/dev/full"}, &err), 125);
    EXPECT_NE(err.find("cannot write recording /dev/full: "), std::string::npos) << err;
  }
}

// The xterm palette's RGB value of entry `index` (16 to 255: the colour cube and the greys).
uint32_t PaletteRgb(int index) {
  // The greys rise in steps of 10, from 8 at entry 232 to 238 at entry 255.
  if (index >= 232) {
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  constexpr uint32_t kLevels[] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  // The offset is a three-digit number in base 6, red first: entry 214 gives 198 = 5 * 36 + 3 * 6
  // + 0, which is FFAF00.
  const int cube = index - 16;
  return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

// The VGA's colours 0 to 15.
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A 256-colour terminal shows each PC colour as a fixed palette entry close to it.
bool ShowsColour(const testing::TerminalColour& shown, int pc_colour) {
  // Entries 0 to 15 are refused because terminals let users change those colours, so they would
  // not be fixed.
  if (!shown.indexed || shown.index < 16) return false;
  const uint32_t rgb = PaletteRgb(shown.index), want = kVga[pc_colour & 15];
  // Blue, green and red in turn, each allowed to differ by up to 16: the VGA's AA against the
  // cube's AF is 5 off, and 55 against 5F is 10 off.
  for (int shift = 0; shift <= 16; shift += 8) {
    if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) -
                 static_cast<int>((want >> shift) & 0xFF)) > 16) {
      return false;
    }
  }
  return true;
}

std::string StudiesDirectory() {
  // Without the variable, the studies are looked for below the current directory.
  const char* source = std::getenv("TEXTSTAGE_SOURCE_DIR");
  return (fs::path(source != nullptr ? source : ".") / "programs" / "studymenu" / "studies")
      .string();
}

// studymenu run in-process on the headless host, recorded, as
// `studymenu --headless --record FILE --keys KEYS` runs it; the virtual time at the end.
int64_t RecordStudymenu(const std::string& keys, const fs::path& cast, ScreenSnapshot& final_screen,
                        const std::vector<std::string>& more = {}) {
  const std::string studies = StudiesDirectory();
  std::vector<std::string> words = {"studymenu", "--headless", "--clock", "1994-03-05T10:00:00",
                                    "--drive",   studies,      "--keys",  keys,
                                    "--record",  cast.string()};
  words.insert(words.end(), more.begin(), more.end());
  std::vector<char*> argv;
  // The pointers lead into `words`, so `words` must not change after this.
  for (std::string& word : words) argv.push_back(word.data());
  HostOptions options;
  pc::MachineConfig config;
  std::string error;
  // Both steps report through `error`; the && keeps the configuration from being made out of
  // options that did not parse.
  EXPECT_TRUE(
      ParseHostOptions(static_cast<int>(argv.size()), argv.data(), options, error) &&
      MakeMachineConfig(options, options.words, fs::path(studies) / "studymenu", config, error))
      << error;
  std::string errors;
  HeadlessHost host(options.timeline, &errors);
  HeldStderr err(false);
  const RunOutcome outcome = RunOnHost(host, AssembleStudymenu(), std::move(config),
                                       {&options,
                                        "studymenu",
                                        &err,
                                        [&](pc::Machine& m, RunOutcome& run) {
                                          // The machine is handed over in this callback, so the
                                          // last screen is copied out here for the caller to
                                          // compare with.
                                          host.Finish(m);
                                          final_screen = TakeSnapshot(m);
                                          return run.end;
                                        },
                                        {}});
  EXPECT_FALSE(outcome.end.host_stop) << "the tour stopped: " << outcome.end.message;
  EXPECT_FALSE(outcome.output_failed) << errors;
  // The host's clock after the run, which the tests compare with the last event and with the sum
  // of the GIF's delays.
  return host.NowMicros();
}

TEST(RecordedTour, ReplaysThroughATerminalToTheRunsLastScreen) {
  const fs::path cast =
      fs::path(::testing::TempDir()) / ("recorded_tour_" + std::to_string(getpid()) + ".cast");
  // The title sequence, the menu, study three paged through, study one, the closing screen.
  const std::string keys =
      "wait:20s Down Down Enter wait:1s PgDn wait:1s End wait:1s Esc wait:5s a wait:2s Esc "
      "wait:5s Esc";
  ScreenSnapshot dump;
  // The same run as a GIF too: both show the run's last screen, as its PNG does.
  const fs::path gif = fs::path(::testing::TempDir()) / "recorded_tour.gif";
  // One run feeds both recorders, so their results can be compared with the same snapshot.
  const int64_t run_micros = RecordStudymenu(keys, cast, dump, {"--record", gif.string()});
  const Cast recording = ReadCast(cast);
  fs::remove(cast);
  DecodedGif pictures;
  std::string error;
  ASSERT_TRUE(DecodeGif(gif.string(), pictures, error)) << error;
  fs::remove(gif);
  // Has to hold before the last frame is taken below.
  ASSERT_FALSE(pictures.frames.empty());
  EXPECT_EQ(pictures.frames.back().screen, DrawScreen(dump, {}).pixels);
  // GIF delays count hundredths of a second, so the run's length is rounded to the nearest one:
  // 30004999 us gives 3000 and 30005000 us gives 3001.
  EXPECT_EQ(pictures.TotalDelay(), (run_micros + 5000) / 10000);
  // Keeps a nearly empty recording from passing, and makes sure there is a last event to look at.
  ASSERT_GT(recording.events.size(), 100u);
  EXPECT_EQ(recording.events.back().micros, run_micros) << "the recording lasts as the run";
  // The waits in `keys` alone come to 35 s of virtual time.
  EXPECT_GT(run_micros, 30000000);

  // Has the size that the recording's header declares; with another size, lines would wrap and
  // scroll at other places.
  testing::VirtualTerminal terminal(25, 80);
  int64_t previous = 0;
  for (const Event& event : recording.events) {
    // Equal times are allowed, since several events may share one moment, but time must not run
    // backwards.
    EXPECT_GE(event.micros, previous);
    previous = event.micros;
    terminal.Feed(event.data);
  }
  // The recording must use no sequence that the emulator does not know.
  EXPECT_TRUE(terminal.unrecognised().empty());
  int wrong = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // A cell is two bytes, character then attribute, and a row of 80 cells is 160 bytes: row 1,
      // column 2 starts at byte 164.
      const size_t at = static_cast<size_t>(row * 160 + column * 2);
      const uint8_t byte = dump.cells[at], attribute = dump.cells[at + 1];
      // Bytes 0 and 0xFF look blank on the PC, so a space is expected for them.
      const char32_t glyph = byte == 0 || byte == 0xFF ? U' ' : pc::kCp437ToUnicode[byte];
      const testing::TerminalCell cell = terminal.Cell(row, column);
      // An erased blank carries no foreground in libvterm: only its background counts.
      // A full block is drawn as a blank in the block's colour.
      const bool block =
          glyph == U'\u2588' && cell.glyph == U' ' && ShowsColour(cell.background, attribute & 15);
      // The high four bits of the attribute are the background and the low four the foreground:
      // 0x1E is colour 14 on colour 1. Bit 7 counts as part of the background because the run is
      // recorded without --blink.
      const bool ok =
          block || (cell.glyph == glyph && ShowsColour(cell.background, attribute >> 4) &&
                    (glyph == U' ' || ShowsColour(cell.foreground, attribute & 15)));
      // Counts each wrong cell but describes only the first five, so that a shifted screen does
      // not flood the log.
      if (!ok && ++wrong <= 5) {
        ADD_FAILURE() << "cell " << row << "," << column << ": U+" << std::hex
                      << static_cast<uint32_t>(cell.glyph) << " for U+"
                      << static_cast<uint32_t>(glyph) << ", attribute " << int{attribute};
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(terminal.cursor_row(), dump.cursor.row);
  EXPECT_EQ(terminal.cursor_column(), dump.cursor.column);
}

// The frame a GIF shows at `micros`: the last one that starts by then.
const DecodedGif::Frame& FrameAt(const DecodedGif& gif, int64_t micros) {
  // Kept in hundredths of a second, as the delays are, and multiplied by 10000 for the comparison
  // with microseconds.
  int64_t start = 0;
  size_t i = 0;
  // Stops short of the last frame, which is therefore the answer for any later time. The GIF must
  // have at least one frame.
  for (; i + 1 < gif.frames.size(); ++i) {
    // A frame that ends exactly at `micros` is passed over: after a first delay of 100, the time
    // 1000000 us belongs to the second frame.
    if ((start + gif.frames[i].delay) * 10000 > micros) break;
    start += gif.frames[i].delay;
  }
  return gif.frames[i];
}

// Screens at chosen moments of the tour (the title banner as it stops, the menu, the bar
// moved, a study, its next page, the closing screen) are the frames the GIF shows then.
TEST(RecordedTour, AsAGifShowsAtEachMomentTheScreenItsDumpShows) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gif_moments";
  fs::create_directories(dir);
  // Running sums of the waits before each dump in `keys`; the fourth is 21.5 + 0.5 + 1.8 = 23.8 s.
  // A change to one list needs the same change in the other.
  const int64_t moments[] = {17000000, 20000000, 21500000, 23800000, 24900000, 35000000};
  const std::string keys =
      "wait:17s dump:" + (dir / "0.png").string() + " wait:3s dump:" + (dir / "1.png").string() +
      " wait:1s Down wait:0.5s dump:" + (dir / "2.png").string() +
      " wait:0.5s Enter wait:1.8s dump:" + (dir / "3.png").string() +
      " wait:0.2s PgDn wait:0.9s dump:" + (dir / "4.png").string() +
      " wait:0.1s Esc wait:2s Esc wait:8s dump:" + (dir / "5.png").string() + " wait:1s Esc";
  ScreenSnapshot last;
  // The dumps and both recordings come from this single run, so they share one clock.
  const int64_t run_micros =
      RecordStudymenu(keys, dir / "t.cast", last, {"--record", (dir / "t.gif").string()});
  DecodedGif gif;
  std::string error;
  ASSERT_TRUE(DecodeGif((dir / "t.gif").string(), gif, error)) << error;
  EXPECT_EQ(gif.TotalDelay(), (run_micros + 5000) / 10000) << "the delays sum to the run";
  for (size_t i = 0; i < std::size(moments); ++i) {
    std::ifstream in(dir / (std::to_string(i) + ".png"), std::ios::binary);
    std::stringstream png;
    png << in.rdbuf();
    Rgb rgb;
    ASSERT_TRUE(DecodePng(png.str(), rgb, error)) << i << ": " << error;
    // Looked up by time rather than by number, because the GIF's frames do not correspond one to
    // one with the dumps.
    const DecodedGif::Frame& frame = FrameAt(gif, moments[i]);
    int wrong = 0;
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        // The GIF stores palette indexes and the decoded PNG colours, so the index goes through
        // the GIF's colour table before the two are compared.
        const uint8_t colour = frame.screen[static_cast<size_t>(y * kPictureWidth + x)];
        // The comparison adds 1 for each pixel that differs, which gives one total per picture
        // instead of a failure per pixel.
        wrong += rgb.At(x, y) != gif.colours[colour];
      }
    }
    EXPECT_EQ(wrong, 0) << "the GIF at " << moments[i] << " us is not dump " << i;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hosts
