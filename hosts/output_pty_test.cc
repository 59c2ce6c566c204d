// A dump or recording to standard output ("-") in a terminal: the dump follows the program's
// last screen once the terminal is put back; a recording onto the terminal the run draws on
// is refused before anything runs; and while standard output takes the dump, the PC's own
// standard output stays on the screen instead of mixing with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/testing/terminal_pty.h"

namespace hosts {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::vector<std::string> kEnvironment = {"TERM=xterm-256color", "LANG=C.UTF-8"};

class OutputInATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("output_pty_test_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(getpid()));
    fs::create_directories(dir);
    // '@' writes through DOS's standard output.
    std::ofstream(dir / "s.script", std::ios::binary) << "=B\nNA2,3,drawn\n@through DOS\nQUIT\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<std::string> Args(const std::string& option) const {
    return {SCRIPTRT_PATH, option, "-", (dir / "s.script").string()};
  }
  std::string Read(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir;
};

TEST_F(OutputInATerminal, ADumpToTheTerminalFollowsTheLastScreen) {
  testing::PseudoTerminal pty(25, 80);
  pty.Spawn(Args("--dump"), kEnvironment);
  EXPECT_EQ(pty.WaitExit(10000ms), 0);
  pty.Pump(100ms, 2000ms);
  const std::string& output = pty.output();
  const size_t dump = output.find("screen mode=3 page=0");
  ASSERT_NE(dump, std::string::npos) << output;
  EXPECT_GT(dump, output.find("drawn"));
  EXPECT_GT(dump, output.find("through DOS"));
  EXPECT_FALSE(fs::exists("-"));
}

TEST_F(OutputInATerminal, ARecordingOntoTheTerminalIsRefused) {
  testing::PseudoTerminal pty(25, 80);
  pty.Spawn(Args("--record"), kEnvironment);
  EXPECT_EQ(pty.WaitExit(10000ms), 2);
  pty.Pump(100ms, 2000ms);
  EXPECT_NE(pty.output().find("scriptrt: --record -: standard output is the terminal the run "
                              "draws on (redirect it, or name a file)"),
            std::string::npos)
      << pty.output();
  EXPECT_EQ(pty.output().find("drawn"), std::string::npos);
  EXPECT_FALSE(fs::exists("-"));
}

TEST_F(OutputInATerminal, RedirectedTheDumpHasStandardOutputToItself) {
  const fs::path dump = dir / "out.txt";
  testing::PseudoTerminal pty(25, 80);
  pty.Spawn(Args("--dump"), kEnvironment, dump.string());
  EXPECT_EQ(pty.WaitExit(10000ms), 0);
  pty.Pump(100ms, 2000ms);
  const std::string text = Read(dump);
  EXPECT_TRUE(text.starts_with("screen mode=3 page=0")) << text;
  EXPECT_EQ(text.find("through DOS\r\n"), std::string::npos) << text;
  EXPECT_NE(pty.output().find("through DOS"), std::string::npos);
  // With a file named, a redirected standard output takes DOS's, as before.
  const fs::path dos = dir / "dos.txt";
  testing::PseudoTerminal again(25, 80);
  again.Spawn({SCRIPTRT_PATH, "--dump", (dir / "d.txt").string(), (dir / "s.script").string()},
              kEnvironment, dos.string());
  EXPECT_EQ(again.WaitExit(10000ms), 0);
  EXPECT_NE(Read(dos).find("through DOS"), std::string::npos) << Read(dos);
}

}  // namespace
}  // namespace hosts
