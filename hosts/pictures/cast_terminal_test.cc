// A recording made in a terminal: real time, and the canonical terminal's bytes whatever
// the terminal the program runs in (here an 8-colour xterm).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/testing/terminal_pty.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Seconds of an event line "[S.UUUUUU, ...", in microseconds.
int64_t EventMicros(const std::string& line) {
  const size_t dot = line.find('.');
  return std::stoll(line.substr(1, dot - 1)) * 1000000 + std::stoll(line.substr(dot + 1, 6));
}

TEST(TerminalRecording, RealTimeAndTheCanonicalTerminal) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("terminal_recording_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "keys.scr", std::ios::binary)
      << "=A14,1\nNA0,0,first\nAA\nNA1,0,second\nAA\nQUIT\n";
  testing::PseudoTerminal pty(25, 80);
  pty.Spawn({SCRIPTRT_PATH, "--record", (dir / "run.cast").string(), "--drive", dir.string(),
             (dir / "keys.scr").string()},
            {"TERM=xterm", "LC_ALL=C.UTF-8"});
  const auto shows = [](const std::string& text) {
    return [text](const testing::VirtualTerminal& vt) {
      for (int row = 0; row < 3; ++row) {
        if (vt.RowText(row).find(text) != std::string::npos) return true;
      }
      return false;
    };
  };
  ASSERT_TRUE(pty.PumpUntil(shows("first")));
  std::this_thread::sleep_for(400ms);
  pty.Type("a");
  ASSERT_TRUE(pty.PumpUntil(shows("second")));
  pty.Type("b");
  ASSERT_EQ(pty.WaitExit(10s), 0x30);

  const std::vector<std::string> lines = Lines(dir / "run.cast");
  fs::remove_all(dir);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(lines[0].find("\"TERM\": \"xterm-256color\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"timestamp\": "), std::string::npos) << lines[0];
  // The first line is there at once; the second comes after the pause of real time.
  size_t first = 0, second = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (first == 0 && lines[i].find("first") != std::string::npos) first = i;
    if (second == 0 && lines[i].find("second") != std::string::npos) second = i;
  }
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_LT(EventMicros(lines[first]), 300000);
  EXPECT_GE(EventMicros(lines[second]) - EventMicros(lines[first]), 400000);
  // Yellow on blue as a 256-colour terminal takes it, though this one has 8 colours.
  EXPECT_NE(lines[first].find("38;5;227m"), std::string::npos) << lines[first];
}

}  // namespace
}  // namespace hosts
