/*
 * Tests that pin down the study menu's data: its script, loaded through the runtime's own loader,
 * and the study texts, read as raw bytes. Both are found below the directory that SourceDir gives.
 * ScriptLines cuts the loaded image into lines at the zero bytes, and the script tests compare
 * those lines with fixed texts. The tests share no state, so each one loads what it needs afresh.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/script_source.h"

namespace {

std::string SourceDir() {
  // Without the variable the paths are relative, so the tests then have to be started from the
  // root of the source tree.
  const char* dir = std::getenv("TEXTSTAGE_SOURCE_DIR");
  return dir ? dir : ".";
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps CR LF pairs as they are stored, which the line-end checks need. A file that
  // does not open gives an empty string, and the caller has to test for that.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stored lines of the script image, marker excluded.
std::vector<std::string> ScriptLines() {
  std::vector<uint8_t> image;
  std::string error;
  const std::string path = SourceDir() + "/programs/studymenu/studymenu.script";
  // An ASSERT cannot stand in a function that returns a value, so a failed load goes on from here;
  // the callers' check of the line count stops them before they index.
  EXPECT_TRUE(rt::LoadScriptSource(path, image, error)) << error;
  std::vector<std::string> lines;
  std::string line;
  // The text begins behind six marker bytes. Empty lines are kept, so that index plus one stays
  // the line number, and bytes after the last zero are not returned.
  for (size_t i = 6; i < image.size(); ++i) {
    if (image[i] == 0) {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(image[i]));
    }
  }
  return lines;
}

TEST(StudymenuScript, Has126LinesAndTheEndLine) {
  const std::vector<std::string> lines = ScriptLines();
  ASSERT_EQ(lines.size(), 127u);
  EXPECT_EQ(lines.back(), "QUIT");
}

TEST(StudymenuScript, QuotedLinesStandAtTheirNumbers) {
  const std::vector<std::string> lines = ScriptLines();
  ASSERT_EQ(lines.size(), 127u);
  const std::vector<std::pair<int, std::string>> quoted = {
      {1, "BCstart"},
      {2, "BA%1"},
      {3, ":Start"},
      {5, "`116,18,41,5"},
      {8, "41,,11,WELCOME"},
      {16, "23,,70,8,\"STUDIES of GOD'S ORVELIN for TODAY  -  BIBLE STUDIES\""},
      {17, "23,,70,3,\"GOD'S ORVELIN\""},
      {21, "22,,70,8,\"Written that the LORD may   be   GLORIFIED\""},
      {23, "AA3"},
      {24, ":m"},
      {27, "=C14,1,0"},
      {33, "`17,1,74,4"},
      {42, "NB1,15,Use ARROW keys  ENTER  or line letter."},
      {43, "NA2,2,a Study One        QZ1"},
      {54, "NA7,39,x EXIT to Dos"},
      {56, "NA10,2,ALL the files MUST be distributed without alteration or deletion."},
      {58, "KA2,2,37,6,2,,15,,"},
      {60, "BA%?@%"},
      {114, ":0"},
      {118, "5E1,1,78,4,6"},
      {124, ">25,0"},
      {125, "Q"},
      {126, "Q"},
  };
  for (const auto& [number, text] : quoted) {
    EXPECT_EQ(lines[static_cast<size_t>(number - 1)], text) << "line " << number;
  }
  // rfind with position 0 can match only at the start, so these four check a prefix and leave the
  // rest of the line open.
  EXPECT_EQ(lines[12].rfind("NA0,14,10 STUDIES WRITTEN IN ASCii By Ps ", 0), 0u);
  EXPECT_EQ(lines[18].rfind("212,,70,6,\"by Ps ", 0), 0u);
  EXPECT_EQ(lines[118].rfind("NA1,7,Thank you for viewing this study compiled by:", 0), 0u);
  EXPECT_EQ(lines[121].rfind("NA4,15,To recommence at the menu, enter", 0), 0u);
}

// The boxed title of the menu screen: '@' lines of 71 and 72 cells, the box 71 wide.
TEST(StudymenuScript, MenuTitleBoxHasItsWidths) {
  const std::vector<std::string> lines = ScriptLines();
  ASSERT_EQ(lines.size(), 127u);
  EXPECT_EQ(lines[27], "@\xDA" + std::string(69, '\xC4') + "\xBF");
  // 73 bytes are the '@' and 72 cells: the 71 of the box and one more at its right.
  EXPECT_EQ(lines[28].size(), 73u);
  EXPECT_EQ(lines[28].substr(2, 69),
            "            WELCOME TO BIBLE STUDY - GOD'S ORVELIN NOW!              ");
  EXPECT_EQ(lines[29].size(), 73u);
  EXPECT_EQ(lines[29].substr(71), "\xB3\xDB");
  EXPECT_EQ(lines[30], "@\xC0" + std::string(69, '\xC4') + "\xD9\xDB");
  EXPECT_EQ(lines[31], "@ " + std::string(71, '\xDF'));
}

TEST(StudymenuScript, EveryStudyLabelShowsItsFile) {
  const std::vector<std::string> lines = ScriptLines();
  const std::string extensions = "123456789A";
  for (size_t study = 1; study <= 10; ++study) {
    const std::string file = std::string("gAORVELIN.QZ") + extensions[study - 1];
    // Whole lines are compared, so ":1" does not stop at ":10". A label that is not found leaves
    // the index at lines.size(), which the assertion below catches.
    size_t label = 0;
    while (label < lines.size() && lines[label] != ":" + std::to_string(study)) ++label;
    ASSERT_LT(label + 3, lines.size()) << study;
    // One other line may stand between the label and its viewer line.
    const size_t view = lines[label + 1] == file ? label + 1 : label + 2;
    EXPECT_EQ(lines[view], file) << study;
    EXPECT_EQ(lines[view + 1], "=B") << study;
    EXPECT_EQ(lines[view + 2], "BAm") << study;
  }
}

// Plain code page 437 text for the viewer: CR LF line ends, under 65535 bytes, and some
// lines longer than the screen so that sideways scrolling has something to show, but none
// longer than the viewer's 256-character line buffer, which would go on on the next row.
TEST(StudyFiles, AreTextsTheViewerShowsWhole) {
  // A std::string leaves out the literal's closing zero, which a loop over the bare literal would
  // visit as an eleventh extension.
  for (const char ext : std::string("123456789A")) {
    const std::string name = std::string("ORVELIN.QZ") + ext;
    const std::string text = ReadFile(SourceDir() + "/programs/studymenu/studies/" + name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_LT(text.size(), 65535u) << name;
    size_t lines = 0, longest = 0, start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << name << ": a line ended by LF alone";
        // The CR is not counted: in "ab\r\n" the LF is at 3, and 3 - 1 - 0 gives 2.
        longest = std::max(longest, i - 1 - start);
        start = i + 1;
        ++lines;
      } else if (text[i] == '\r') {
        EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << name << ": CR without LF";
      } else {
        EXPECT_NE(text[i], '\0') << name;
      }
    }
    EXPECT_EQ(start, text.size()) << name << ": the last line is ended";
    EXPECT_GT(longest, 80u) << name;
    EXPECT_LT(longest, 256u) << name;
    EXPECT_LE(lines, 300u) << name;
  }
}

}  // namespace
