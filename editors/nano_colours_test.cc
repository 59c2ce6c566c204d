// nano with the textstage syntax (editors/nano/textstage.nanorc and nothing else), on a
// pseudo-terminal: an example shows its command letters, sub-letters, labels, comments,
// expansion forms and end line in the colours the syntax gives them, and nano reports no
// error in the file. Skipped where nano is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/testing/terminal_pty.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hosts::testing::PseudoTerminal;
using hosts::testing::VirtualTerminal;

fs::path SourceDir() {
  const char* dir = std::getenv("TEXTSTAGE_SOURCE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(".");
}

std::string Nano() {
  for (const char* path : {"/usr/bin/nano", "/bin/nano", "/usr/local/bin/nano"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// The first row whose text starts with `start`, or -1.
int RowStarting(const VirtualTerminal& vt, const std::string& start) {
  for (int row = 0; row < vt.rows(); ++row) {
    if (vt.RowText(row).starts_with(start)) return row;
  }
  return -1;
}

// The xterm palette entries of nano's colour names: the eight, and "light" ones 8 higher.
constexpr int kRed = 1, kBlue = 4, kYellow = 3, kCyan = 6;
constexpr int kLightGreen = 10, kLightYellow = 11, kLightMagenta = 13;

TEST(NanoSyntax, AnExampleShowsInTheSyntaxColours) {
  const std::string nano = Nano();
  if (nano.empty()) GTEST_SKIP() << "nano is not installed (./dev.sh test installs it)";
  const fs::path home =
      fs::temp_directory_path() / ("nano_colours_test_" + std::to_string(getpid()));
  fs::create_directories(home);
  const fs::path example = SourceDir() / "examples/menu.script";
  PseudoTerminal pty(64, 100);
  pty.Spawn({nano, "--rcfile", (SourceDir() / "editors/nano/textstage.nanorc").string(), "--view",
             example.string()},
            {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "HOME=" + home.string()});
  const bool shown = pty.PumpUntil(
      [](const VirtualTerminal& vt) { return RowStarting(vt, "QUIT") >= 0; }, 10000ms);
  const VirtualTerminal& vt = pty.vt();
  std::string screen;
  for (int row = 0; row < vt.rows(); ++row) screen += vt.RowText(row) + "\n";
  ASSERT_TRUE(shown) << screen;
  EXPECT_EQ(screen.find("Error"), std::string::npos) << screen;

  struct Place {
    const char* line;  // the start of an example's line
    int column;
    int colour;  // palette entry of the foreground
    const char* what;
  };
  const Place places[] = {
      {":menu", 0, kLightMagenta, "a label's colon"},
      {":menu", 3, kLightMagenta, "a label's name"},
      {"=C15,1", 0, kLightYellow, "a command letter"},
      {"=C15,1", 1, kYellow, "a sub-letter"},
      {"=C15,1", 2, kBlue, "a number"},
      {"KA1,3,34", 0, kLightYellow, "the menu's letter"},
      {"BA%?@%", 2, kLightGreen, "an expansion form"},
      {"BAmenu", 2, kLightMagenta, "a jump's label name"},
      {"\\ menu.script", 0, kCyan, "a comment"},
      {"\\ menu.script", 10, kCyan, "a comment's text"},
      {"QUIT", 0, kRed, "the end line"},
  };
  for (const Place& p : places) {
    const int row = RowStarting(vt, p.line);
    ASSERT_GE(row, 0) << p.line << " is not on the screen:\n" << screen;
    const hosts::testing::TerminalColour fg = vt.Cell(row, p.column).foreground;
    EXPECT_TRUE(fg.indexed && fg.index == p.colour)
        << p.what << " (\"" << p.line << "\", column " << p.column << ") has the colour "
        << (fg.is_default ? std::string("default")
            : fg.indexed  ? std::to_string(fg.index)
                          : std::to_string(fg.rgb))
        << ", not palette entry " << p.colour;
  }
  // A text, which the syntax leaves alone, keeps the terminal's own colour.
  const int text_row = RowStarting(vt, "NA3,,Choose a screen");
  ASSERT_GE(text_row, 0);
  EXPECT_TRUE(vt.Cell(text_row, 8).foreground.is_default);
  pty.Type("\x18");  // Ctrl-X leaves nano
  EXPECT_TRUE(pty.WaitExit(5000ms).has_value());
  fs::remove_all(home);
}

}  // namespace
