#include "runtime/core/script_source.h"

#include "runtime/core/runtime_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace rt {
namespace {

using Bytes = std::vector<uint8_t>;

// `stored_lines` must bring its own NULs, so callers pass ""sv literals: a plain literal would be
// cut at its first NUL on the way to a string_view.
Bytes ImageOf(std::string_view stored_lines) {
  const std::string image = std::string(kScriptMarker) + std::string(stored_lines);
  return Bytes(image.begin(), image.end());
}

// A failed build is reported here but does not stop the test, since ASSERT macros cannot be used
// in a function that returns a value. The image is then empty, so the caller's comparison fails as
// well.
Bytes Build(std::string_view text) {
  Bytes image;
  std::string error;
  EXPECT_TRUE(BuildScriptImage(text, "t.script", image, error)) << error;
  return image;
}

std::string BuildError(std::string_view text) {
  // Starts with junk bytes so that the emptiness check below proves a failed build clears the
  // caller's image, rather than merely leaving it untouched.
  Bytes image = {1, 2, 3};
  std::string error;
  EXPECT_FALSE(BuildScriptImage(text, "t.script", image, error));
  EXPECT_TRUE(image.empty());
  return error;
}

// The 32 bytes of a DOS program header (two paragraphs; 1168 bytes in three pages),
// then some code.
constexpr std::string_view kDosHeader = std::string_view(
    "MZ\x90\x00\x03\x00\x00\x00\x02\x00\x00\x00\xFF\xFF\x00\x00"
    "\xB8\x00\x00\x00\x00\x00\x00\x00\x1C\x00\x00\x00\x00\x00\x00\x00"
    "\xB8\x00\x4C\xCD\x21",
    37);

// A DOS program file made for the test: the header and some code, the image, then
// start-up code that holds NULs and a second end line of its own.
Bytes ProgramFile(const Bytes& image) {
  using namespace std::string_view_literals;
  const std::string_view head = kDosHeader;
  const std::string_view tail = "\xFA\x00QUIT\x00\x8C\xC8\x00"sv;
  const std::string file =
      std::string(head) + std::string(image.begin(), image.end()) + std::string(tail);
  return Bytes(file.begin(), file.end());
}

TEST(ScriptImage, IsMarkerThenEachLineEndedByNul) {
  using namespace std::string_view_literals;
  EXPECT_EQ(Build("=B\nNA6,0,██\nQUIT\n"), ImageOf("=B\0NA6,0,\xDB\xDB\0QUIT\0"sv));
}

TEST(ScriptImage, LineEndsAndBlanksAreKeptAsWritten) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text, stored;
  } cases[] = {
      {"QUIT", "QUIT\0"sv},                            // no final line end
      {"QUIT\r\n", "QUIT\0"sv},                        // CR LF is one line end
      {"NA1,1,ab  \nQUIT\n", "NA1,1,ab  \0QUIT\0"sv},  // trailing blanks stay
      {"\t NA\t\nQUIT", "\t NA\t\0QUIT\0"sv},          // so do tabs and leading blanks
      {"\n\r\nQUIT", "\0\0QUIT\0"sv},                  // empty lines are lines
      {"A\rB\nQUIT", "A\rB\0QUIT\0"sv},                // a lone CR is a character
      {"\xEF\xBB\xBFQUIT\n", "QUIT\0"sv},              // a byte order mark is dropped
      {"Qu\nQUESTION\n", "Qu\0QUESTION\0"sv},          // any line beginning QU ends it
      {"QUIT\n\n", "QUIT\0"sv},                        // blank lines after the end line
      {"QUIT\r\n\r\n  \n\t\n", "QUIT\0"sv},            // are left out, however blank
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.text), ImageOf(c.stored)) << c.text;
}

TEST(ScriptImage, CharactersBecomeTheirCodePage437Bytes) {
  using namespace std::string_view_literals;
  // Box and block characters, the operators, the tokens, a control glyph and the
  // no-break space of byte FFh.
  EXPECT_EQ(Build("┌─┐│└┘█═╞╕╘╛\nαßΓπ°■≈⌠⌡²÷∙·√ⁿ\n☺\u00A0~\nQUIT"),
            ImageOf("\xDA\xC4\xBF\xB3\xC0\xD9\xDB\xCD\xC6\xB8\xD4\xBE\0"
                    "\xE0\xE1\xE2\xE3\xF8\xFE\xF7\xF4\xF5\xFD\xF6\xF9\xFA\xFB\xFC\0"
                    "\x01\xFF~\0QUIT\0"sv));
}

TEST(ScriptImage, BadSourcesNameTheFileAndLine) {
  struct Case {
    std::string_view text, error;
  } cases[] = {
      {"", "t.script:1: the script is empty: it needs at least the end line QUIT"},
      {"\xEF\xBB\xBF", "t.script:1: the script is empty: it needs at least the end line QUIT"},
      {"=B\nNA1,1,x\n",
       "t.script:2: the last line is not the end line (a line beginning \"QU\", such as QUIT)"},
      {"\n \n", "t.script:1: the script is empty: it needs at least the end line QUIT"},
      {"=B\nNA1,1,x\n\n\n",
       "t.script:2: the last line is not the end line (a line beginning \"QU\", such as QUIT)"},
      {"=B\nQuit\n",
       "t.script:2: the last line is not the end line (a line beginning \"QU\", such as QUIT)"},
      {"=B\nNA1,1,5 €\nQUIT", "t.script:2:9: character U+20AC (€) has no code page 437 byte"},
      {"NA1,1,\xFF\nQUIT", "t.script:1:7: malformed UTF-8"},
      // A control character is named, never echoed to the terminal.
      {"NA1,1,\xC2\x9D\nQUIT", "t.script:1:7: character U+009D has no code page 437 byte"},
      {"NA\xE2\x80\xAE\nQUIT", "t.script:1:3: character U+202E has no code page 437 byte"},
      {"=B\n\x80\nQUIT", "t.script:2:1: malformed UTF-8"},
      {"=B\nNA\xE2\x94\nQUIT", "t.script:2:3: malformed UTF-8"},
      {std::string_view("N\0A\nQUIT", 8),
       "t.script:1:2: a NUL character (U+0000): a script line cannot hold one"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildError(c.text), c.error) << c.text;
}

// Gives each test a directory of its own. The process id in the name keeps test processes that run
// at the same time apart; within one process the tests run in turn, and TearDown empties the place
// for the next.
class ScriptFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("script_source_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller can open the path. Binary mode keeps line ends and NULs as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string LoadError(const std::string& path) {
    Bytes image;
    std::string error;
    EXPECT_FALSE(LoadScriptSource(path, image, error));
    return error;
  }

  std::filesystem::path dir_;
};

TEST_F(ScriptFile, LoadsTheImageOfTheFile) {
  using namespace std::string_view_literals;
  Bytes image;
  std::string error;
  ASSERT_TRUE(LoadScriptSource(Write("a.script", "=B\r\nNA,+0,╞═╕\r\nQUIT\r\n"), image, error))
      << error;
  EXPECT_EQ(image, ImageOf("=B\0NA,+0,\xC6\xCD\xB8\0QUIT\0"sv));
}

// A file is built where it was read: its image and its errors are those of its text.
TEST_F(ScriptFile, AFileBuildsAsItsText) {
  std::string long_lines = "\xEF\xBB\xBF";
  for (int i = 0; i < 3000; ++i) long_lines += i % 2 ? "NA1,1,██▓▒░ line\r\n" : "NA1,1,plain\n";
  const std::string cases[] = {
      "QUIT",
      "\xEF\xBB\xBFQUIT",
      "=B\r\nNA1,1,α ß\r\nQUIT\r\n\r\n \t\n",
      "\n\r\nA\rB\nQUIT",
      long_lines + "QUIT",
      long_lines + "QUIT\n\n",
      long_lines + "NA1,1,5 €\nQUIT\n",
      long_lines + "NA1,1,\xE2\x94\nQUIT",
      long_lines + "NA1,1,x\n   \n",
      "",
      " \n\t\n",
  };
  int n = 0;
  for (const std::string& text : cases) {
    const std::string path = Write("f" + std::to_string(n++) + ".script", text);
    Bytes built, loaded;
    std::string built_error, loaded_error;
    const bool builds = BuildScriptImage(text, path, built, built_error);
    EXPECT_EQ(LoadScriptSource(path, loaded, loaded_error), builds) << path;
    EXPECT_EQ(loaded, built) << path;
    EXPECT_EQ(loaded_error, built_error) << path;
  }
}

// A file that does not say its size (as those of /proc) is read to its end.
TEST_F(ScriptFile, AFileOfUnknownSizeIsReadWhole) {
  const std::string path = "/proc/cpuinfo";
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() <= 4096) GTEST_SKIP() << path << " is not longer than 4096 bytes here";
  // Its last line that is not blank is not an end line: the error names that line.
  size_t last = 0, line = 0;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    ++line;
    if (l.find_first_not_of(" \t") != std::string::npos) last = line;
  }
  EXPECT_EQ(LoadError(path), path + ":" + std::to_string(last) +
                                 ": the last line is not the end line (a line beginning \"QU\", "
                                 "such as QUIT)");
}

TEST_F(ScriptFile, ErrorsNameTheFile) {
  const std::string missing = (dir_ / "missing.script").string();
  // The tail of this message is strerror's text for ENOENT, so the expectation depends on the C
  // library's wording.
  EXPECT_EQ(LoadError(missing), missing + ": cannot open the script: No such file or directory");
  EXPECT_EQ(LoadError(dir_.string()), dir_.string() + ": is a directory, not a script file");
  EXPECT_EQ(LoadError(""), "an empty file name names no script");
  // C0h AFh is an overlong UTF-8 form of "/", which a strict decoder must refuse. The six
  // characters of "NA1,1," before it make the column 7.
  const std::string bad = Write("bad.script", "=B\nNA1,1,\xC0\xAF\nQUIT\n");
  EXPECT_EQ(LoadError(bad), bad + ":2:7: malformed UTF-8");
}

TEST_F(ScriptFile, AProgramFileIsReadForItsScript) {
  using namespace std::string_view_literals;
  const Bytes image = ImageOf("NA1,1,\xDB\0QUIT\0"sv);
  const Bytes file = ProgramFile(image);
  const std::string path = Write("PROG.EXE", std::string(file.begin(), file.end()));
  Bytes out;
  std::string error;
  ScriptFileKind kind = ScriptFileKind::kSource;
  ASSERT_TRUE(LoadScriptFile(path, out, error, &kind)) << error;
  EXPECT_EQ(out, image);
  EXPECT_EQ(kind, ScriptFileKind::kProgramFile);
  ASSERT_TRUE(LoadScriptFile(Write("a.script", "QUIT\n"), out, error, &kind)) << error;
  EXPECT_EQ(kind, ScriptFileKind::kSource);
  const std::string bare = Write("BARE.EXE", std::string(kDosHeader) + "\x00\x01 KoDe=B\x00QUIT");
  EXPECT_FALSE(LoadScriptFile(bare, out, error));
  EXPECT_EQ(error, bare +
                       ": neither a DOS program file with a script (no marker \" KoDe:\" in it) "
                       "nor a script source (" +
                       bare + ":1:3: malformed UTF-8)");
}

// A file is a DOS program file only with both a DOS program header and the marker; any
// other file that starts with "MZ" is read as a source, and when that fails too, the
// message says what each reading found.
TEST_F(ScriptFile, AProgramFileNeedsTheHeaderAndTheMarker) {
  using namespace std::string_literals;
  const std::string marker_and_end = " KoDe:=B\0QUIT\0"s;
  const std::string header(kDosHeader);
  std::string long_header = header;  // declares 4 paragraphs of header in a shorter file
  long_header[8] = '\x04';
  std::string last_page = header;  // 600 bytes in the last page of 512
  last_page[2] = '\x58';
  last_page[3] = '\x02';
  // A source whose first bytes read as a DOS program header (SOH is text; 257 paragraphs
  // of header, so 4112 bytes at least) and which names the marker.
  std::string header_like = "MZ \x01\x01\x01  \x01\x01 a comment that names KoDe: here\n";
  while (header_like.size() < 4200) header_like += "NA1,1,a line of a long script\n";
  header_like += "QUIT\n";
  const struct {
    std::string name, contents;
    ScriptFileKind kind;
    std::string error;  // after "NAME: "; empty: it loads
  } cases[] = {
      {"program.exe", header + marker_and_end, ScriptFileKind::kProgramFile, ""},
      {"source.scr", "MZ is no command: this line does nothing\nNA1,1,x\nQUIT\n",
       ScriptFileKind::kSource, ""},
      {"mz.scr", "MZ\nQUIT\n", ScriptFileKind::kSource, ""},
      {"soh.scr", header_like, ScriptFileKind::kSource, ""},
      // 7Fh is a glyph too: a first line that begins with an executable's mark.
      {"elf.scr",
       "\x7f"
       "ELF3,4\nQUIT\n",
       ScriptFileKind::kSource, ""},
      {"short.exe", "MZ" + marker_and_end, ScriptFileKind::kSource,
       "neither a DOS program file with a script (no DOS program header) nor a script source "
       "(%:1:11: a NUL character (U+0000): a script line cannot hold one)"},
      {"long.exe", long_header + marker_and_end, ScriptFileKind::kSource,
       "neither a DOS program file with a script (no DOS program header) nor a script source "
       "(%:1:3: malformed UTF-8)"},
      {"page.exe", last_page + marker_and_end, ScriptFileKind::kSource,
       "neither a DOS program file with a script (no DOS program header) nor a script source "
       "(%:1:6: a NUL character (U+0000): a script line cannot hold one)"},
      {"cut.exe", header + " KoDe:=B\0NA1,1,x\0", ScriptFileKind::kProgramFile,
       "the script behind the marker \" KoDe:\" at offset 37 has no end line (a NUL-ended "
       "line beginning \"QU\")"},
  };
  for (const auto& c : cases) {
    const std::string path = Write(c.name, c.contents);
    Bytes out;
    std::string error;
    ScriptFileKind kind = ScriptFileKind::kSource;
    EXPECT_EQ(LoadScriptFile(path, out, error, &kind), c.error.empty()) << c.name << ": " << error;
    std::string expected = path + ": " + c.error;  // "%" stands for the path
    for (size_t at = 0; (at = expected.find('%', at)) != std::string::npos; at += path.size()) {
      expected.replace(at, 1, path);
    }
    if (!c.error.empty()) {
      EXPECT_EQ(error, expected) << c.name;
    }
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

// The largest source is read whole (the reading buffer grows to it), one byte more is
// refused.
TEST_F(ScriptFile, RefusesASourceLargerThanThePc) {
  const std::string big = Write("big.script", std::string(kMaxScriptSourceBytes, 'n') + "\nQUIT");
  EXPECT_EQ(LoadError(big), big + ": the script is too large (more than 1048576 bytes)");
  const std::string body(kMaxScriptSourceBytes - 6, '\\');
  const std::string largest = Write("largest.script", body + "\nQUIT\n");
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(LoadScriptFile(largest, image, error)) << error;
  EXPECT_GT(image.size(), kMaxScriptSourceBytes - 6);
}

TEST(ProgramFile, TheScriptRunsFromTheMarkerToTheFirstEndLine) {
  using namespace std::string_view_literals;
  // The empty second line must not end the scan, and QUEUE must, because only the first two
  // letters count.
  const Bytes image = ImageOf("=B\0\0NA1,1,x\0QUEUE\0"sv);
  Bytes out;
  std::string error;
  ASSERT_TRUE(ScriptFromProgramFile(ProgramFile(image), "P.EXE", out, error)) << error;
  EXPECT_EQ(out, image);
}

TEST(ProgramFile, WithoutMarkerOrEndLineIsRefused) {
  using namespace std::string_view_literals;
  const std::string_view no_marker = "MZ\x00\x01 KoDe=B\0QUIT\0"sv;
  const std::string_view no_end = "MZ\x00\x01 KoDe:=B\0NA1,1,x\0Quit\0QU"sv;
  Bytes out;
  std::string error;
  EXPECT_FALSE(
      ScriptFromProgramFile(Bytes(no_marker.begin(), no_marker.end()), "P.EXE", out, error));
  EXPECT_EQ(error, "P.EXE: a DOS program file without a script: no marker \" KoDe:\" in it");
  EXPECT_FALSE(ScriptFromProgramFile(Bytes(no_end.begin(), no_end.end()), "P.EXE", out, error));
  EXPECT_EQ(error,
            "P.EXE: the script behind the marker \" KoDe:\" at offset 4 has no end line (a "
            "NUL-ended line beginning \"QU\")");
  EXPECT_TRUE(out.empty());
}

TEST(ScriptSourceOfImage, EveryByteComesBackTheSame) {
  Bytes image = ImageOf("");
  for (int byte = 1; byte < 256; ++byte) {
    image.push_back(static_cast<uint8_t>(byte));
    if (byte % 40 == 0) image.push_back(0);
  }
  for (const char c : std::string_view("\0\0QUIT\0", 7)) {
    image.push_back(static_cast<uint8_t>(c));
  }
  EXPECT_EQ(Build(ScriptImageToSource(image)), image);
  EXPECT_EQ(ScriptImageToSource(Build("=B\nNA1,1,┌─┐ α°\n\nQUIT\n")), "=B\nNA1,1,┌─┐ α°\n\nQUIT\n");
}

// Every script of the tree, golden cases and programs, comes back from its image.
TEST(ScriptSourceOfImage, EveryScriptOfTheTreeComesBackTheSame) {
  const char* source_dir = std::getenv("TEXTSTAGE_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  int scripts = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source_dir)) {
    const std::filesystem::path& path = entry.path();
    const std::string text = path.string();
    if (path.extension() != ".script" || text.find("/build") != std::string::npos) continue;
    if (text.find("/tests/golden/") == std::string::npos &&
        text.find("/programs/") == std::string::npos) {
      continue;
    }
    Bytes image;
    std::string error;
    // Skipped files are not counted, so a loader that refused too much would show up in the
    // minimum count at the end.
    if (!LoadScriptSource(text, image, error)) continue;  // the cases of load errors
    ++scripts;
    Bytes again;
    ASSERT_TRUE(BuildScriptImage(ScriptImageToSource(image), text, again, error)) << error;
    // Images are compared, not source texts: CR LF line ends and trailing blank lines are lost in
    // the image and cannot come back.
    EXPECT_EQ(again, image) << text;
  }
  EXPECT_GT(scripts, 50);
}

// The lines of an image, without the marker.
std::vector<std::string> StoredLines(const Bytes& image) {
  // Begins with one open line. Each NUL opens another, so "=B\0QUIT\0" gives "=B", "QUIT" and an
  // empty string, which the pop_back at the end removes. The loop starts at 6, the size of the
  // marker.
  std::vector<std::string> lines(1);
  for (std::size_t i = 6; i < image.size(); ++i) {
    if (image[i] == 0) {
      lines.emplace_back();
    } else {
      lines.back().push_back(static_cast<char>(image[i]));
    }
  }
  lines.pop_back();
  return lines;
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// diskintro's rows, columns and widths are fixed; only the wording of its content rows is
// free.
TEST(DeliveredScript, DiskintroHasItsFixedLayout) {
  const char* source_dir = std::getenv("TEXTSTAGE_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  Bytes image;
  std::string error;
  ASSERT_TRUE(LoadScriptSource(std::string(source_dir) + "/programs/diskintro/diskintro.script",
                               image, error))
      << error;
  const std::vector<std::string> l = StoredLines(image);
  // Stops the test on a wrong count, since the fixed indexes below would otherwise reach outside
  // the vector. Indexes count from 0; the messages add 1 to give the script's line number.
  ASSERT_EQ(l.size(), 39u);
  const char kBlock = '\xDB', kBar = '\xB3', kDouble = '\xCD';
  EXPECT_EQ(l[0], "=B");
  EXPECT_EQ(l[1], "NA6,0," + Repeat(kBlock, 78));
  for (int i = 2; i <= 12; ++i) {
    // 84 is the 6 characters of "NA,+0,", a border byte, 76 columns of content and the other
    // border byte. It must hold before substr and back are used.
    ASSERT_EQ(l[i].size(), 84u) << "line " << i + 1;
    EXPECT_EQ(l[i].substr(0, 7), std::string("NA,+0,") + kBlock) << "line " << i + 1;
    EXPECT_EQ(l[i].back(), kBlock) << "line " << i + 1;
    if (i % 2 == 0) {
      EXPECT_EQ(l[i].substr(7, 76), Repeat(' ', 76)) << "line " << i + 1;  // blank rows
    }
  }
  EXPECT_EQ(l[9].substr(7, 76),
            "         To run any program, work from its directory, enter  -  GO          ");
  EXPECT_EQ(l[11].substr(7, 76),
            " For a short list of this disks contents, wait 50 sec. OR press any key -   ");
  EXPECT_EQ(l[13], "NA,+0," + Repeat(kBlock, 78));
  EXPECT_EQ(std::vector<std::string>(l.begin() + 14, l.begin() + 17),
            (std::vector<std::string>{"AA0", "AA50", "=B"}));
  EXPECT_EQ(l[17], "NA7,0,\xC6" + Repeat(kDouble, 76) + "\xB8");
  for (int i = 18; i <= 29; ++i) {
    ASSERT_EQ(l[i].size(), 84u) << "line " << i + 1;
    EXPECT_EQ(l[i].substr(0, 7), std::string("NA,+0,") + kBar) << "line " << i + 1;
    EXPECT_EQ(l[i].back(), kBar) << "line " << i + 1;
  }
  EXPECT_EQ(l[30], "NA,+0,\xD4" + Repeat(kDouble, 76) + "\xBE");
  EXPECT_EQ(l[34].substr(0, 6), "NA1,8,");
  EXPECT_EQ(l[34].size(), 6u + 61u);
  EXPECT_EQ(std::vector<std::string>(l.begin() + 31, l.begin() + 34),
            (std::vector<std::string>{"AA0", "AA", "=B"}));
  EXPECT_EQ(std::vector<std::string>(l.begin() + 35, l.end()),
            (std::vector<std::string>{">23,", "Q", "Q", "QUIT"}));
  // No '%' forms (its expander copies lines), no '~' (drawn as '%'), no byte above DFh.
  for (const std::string& line : l) {
    for (const char c : line) {
      // The cast matters where char is signed: byte E0h would be -32 there and slip under the DFh
      // limit.
      EXPECT_TRUE(c != '%' && c != '~' && static_cast<uint8_t>(c) <= 0xDF) << line;
    }
  }
}

#ifdef TEXTSTAGE_MKSCRIPT
// mkscript as the build runs it.
class Mkscript : public ScriptFile {
 protected:
  // Returns the status from std::system, which tests compare only with 0. The quotes keep paths
  // with spaces whole, and each run overwrites the "stderr" file, so Read shows the latest run's
  // messages.
  int Run(const std::string& source, const std::string& out, const std::string& symbol) {
    const std::string command = std::string(TEXTSTAGE_MKSCRIPT) + " '" + source + "' '" + out +
                                "' '" + symbol + "' 2>'" + (dir_ / "stderr").string() + "'";
    return std::system(command.c_str());
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(Mkscript, WritesTheImageAsACppArray) {
  const std::string out = (dir_ / "image.cc").string();
  ASSERT_EQ(Run(Write("s.script", "=B\nQUIT\n"), out, "kTestScript"), 0) << Read("stderr");
  const std::string text = Read("image.cc");
  EXPECT_NE(text.find("extern const unsigned char kTestScript[];"), std::string::npos);
  EXPECT_NE(text.find("extern const std::size_t kTestScript_size;"), std::string::npos);
  // The marker's 6 bytes, "=B" with its NUL and "QUIT" with its NUL make 14. Matching through the
  // closing brace proves that nothing follows them.
  EXPECT_NE(text.find("0x20, 0x4B, 0x6F, 0x44, 0x65, 0x3A, 0x3D, 0x42, 0x00, 0x51, 0x55, 0x49, "
                      "0x54, 0x00,\n};"),
            std::string::npos)
      << text;
}

TEST_F(Mkscript, FailsWithTheLoadersMessageAndLeavesNoOutput) {
  const std::string out = Write("image.cc", "stale");
  const std::string source = Write("s.script", "=B\nNA1,1,€\n");
  EXPECT_NE(Run(source, out, "kTestScript"), 0);
  EXPECT_EQ(Read("stderr"), source + ":2:7: character U+20AC (€) has no code page 437 byte\n");
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));

  EXPECT_NE(Run(Write("t.script", "QUIT\n"), out, "2bad"), 0);
  EXPECT_EQ(Read("stderr"), "mkscript: \"2bad\" is not a C++ identifier\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}
#endif

}  // namespace
}  // namespace rt
