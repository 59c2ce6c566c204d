// Watch mode in a terminal: scriptrt --watch on a pseudo-terminal whose far end is libvterm.
// The test saves the file and looks for the new screen, a broken file and its message, the
// note after the script's end, a quiet process while nothing changes, and Ctrl-\ to leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "hosts/testing/terminal_pty.h"

namespace hosts {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;
using testing::VirtualTerminal;

const std::vector<std::string> kEnvironment = {"TERM=xterm-256color", "LANG=C.UTF-8"};

class WatchPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("watch_pty_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    file_ = dir_ / "show.script";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Saves the way an editor that writes a new file and renames it over the old one does.
  void Save(const std::string& text) {
    const std::filesystem::path temporary = dir_ / ".show.script.new";
    std::ofstream(temporary, std::ios::binary) << text;
    std::filesystem::rename(temporary, file_);
  }
  // Saves as editors that keep a backup do: the old file moved aside, a new one written.
  void SaveWithBackup(const std::string& text) {
    std::filesystem::rename(file_, dir_ / "show.script~");
    std::ofstream(file_, std::ios::binary) << text;
    std::filesystem::remove(dir_ / "show.script~");
  }
  // Saves in place, as editors that rewrite the file do.
  void SaveInPlace(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }

  bool Shows(int row, const std::string& text, std::chrono::milliseconds limit = 5000ms) {
    return pty_->PumpUntil(
        [&](const VirtualTerminal& vt) { return vt.RowText(row).find(text) != std::string::npos; },
        limit);
  }

  // Voluntary context switches of the watching process so far: each is a wake-up from a
  // sleep in the kernel.
  long Wakeups() {
    std::ifstream status("/proc/" + std::to_string(pty_->child()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
    return -1;
  }

  void Start(const std::vector<std::string>& extra = {}) {
    pty_ = std::make_unique<PseudoTerminal>(25, 80);
    std::vector<std::string> argv = {SCRIPTRT_PATH, "--drive", dir_.string(), "--watch"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(file_.string());
    pty_->Spawn(argv, kEnvironment);
  }

  std::filesystem::path dir_, file_;
  std::unique_ptr<PseudoTerminal> pty_;
};

TEST_F(WatchPtyTest, ASaveRunsTheScriptAgainOnTheSameTerminal) {
  Save("=B\nNA3,5,the first version\nQUIT\n");
  Start();
  ASSERT_TRUE(Shows(3, "the first version")) << pty_->vt().RowText(3);
  ASSERT_TRUE(Shows(24, "ended with status 0")) << pty_->vt().RowText(24);

  Save("=B\nNA4,5,the second version\nAA1\nQUIT\n");
  ASSERT_TRUE(Shows(4, "the second version")) << pty_->vt().RowText(4);
  EXPECT_EQ(pty_->vt().RowText(3).find("first"), std::string::npos);
  ASSERT_TRUE(Shows(24, "ended with status 0", 8000ms)) << pty_->vt().RowText(24);

  SaveInPlace("=B\nNA6,5,saved in place\nQUIT\n");
  ASSERT_TRUE(Shows(6, "saved in place")) << pty_->vt().RowText(6);
  SaveWithBackup("=B\nNA7,5,saved with a backup\nQUIT\n");
  ASSERT_TRUE(Shows(7, "saved with a backup")) << pty_->vt().RowText(7);
  ASSERT_TRUE(Shows(24, "ended with status 0")) << pty_->vt().RowText(24);

  pty_->Type("\x1C");  // Ctrl-\ leaves
  EXPECT_EQ(pty_->WaitExit(5000ms), 0);
}

TEST_F(WatchPtyTest, ASaveAlsoStopsARunThatNeverWaits) {
  Save("=B\nNA3,5,busy for ever\n:again\nBAagain\nQUIT\n");
  Start();
  ASSERT_TRUE(Shows(3, "busy for ever")) << pty_->vt().RowText(3);
  Save("=B\nNA4,5,calm now\nQUIT\n");
  ASSERT_TRUE(Shows(4, "calm now")) << pty_->vt().RowText(4);
  ASSERT_TRUE(Shows(24, "ended with status 0")) << pty_->vt().RowText(24);
  pty_->Type("\x1C");
  EXPECT_EQ(pty_->WaitExit(5000ms), 0);
}

TEST_F(WatchPtyTest, WithWarnTheNoteCountsTheRunsWarnings) {
  // A jump to a name built by expansion: the check lets it pass, the run finds no label.
  Save("=B\nNA3,5,drawn\nBAx%1\nQUIT\n");
  Start({"--warn"});
  ASSERT_TRUE(Shows(24, "ended with status 0; 1 warning, at line 3: no label \"x\""))
      << pty_->vt().RowText(24);
  pty_->Type("\x1C");
  EXPECT_EQ(pty_->WaitExit(5000ms), 0);
}

TEST_F(WatchPtyTest, AnErrorShowsWithItsLineUntilTheNextSave) {
  Save("=B\nBAnowhere\nQUIT\n");
  Start();
  ASSERT_TRUE(Shows(0, "show.script does not run")) << pty_->vt().RowText(0);
  ASSERT_TRUE(Shows(2, "show.script:2:3: error: no label \"nowhere\"")) << pty_->vt().RowText(2);
  Save("=B\nNA2,1,€\nQUIT\n");
  ASSERT_TRUE(Shows(2, "show.script:2:7: character U+20AC")) << pty_->vt().RowText(2);
  Save("=B\nNA2,1,mended\n:here\nNA3,1,from here\nQUIT\n");
  ASSERT_TRUE(Shows(2, "mended")) << pty_->vt().RowText(2);
  pty_->Type("\x1C");
  EXPECT_EQ(pty_->WaitExit(5000ms), 0);
}

TEST_F(WatchPtyTest, ItStartsAtTheLabelGivenAndSleepsWhileNothingChanges) {
  Save("=B\nNA2,1,before the label\n:here\nNA3,1,from the label\nAA\nQUIT\n");
  Start({"--from", "here"});
  ASSERT_TRUE(Shows(3, "from the label")) << pty_->vt().RowText(3);
  EXPECT_EQ(pty_->vt().RowText(2).find("before"), std::string::npos);
  // Waiting for a key with no time-out, the process wakes only at the terminal host's
  // heartbeat (four a second, by which it notices a stop it was not told of); once the run
  // is over and its note shows, nothing wakes it while the file stays as it is.
  std::this_thread::sleep_for(300ms);
  const long before = Wakeups();
  std::this_thread::sleep_for(2000ms);
  const long during_run = Wakeups() - before;
  pty_->Type("x");
  ASSERT_TRUE(Shows(24, "ended with status 45")) << pty_->vt().RowText(24);
  std::this_thread::sleep_for(300ms);
  const long after = Wakeups();
  std::this_thread::sleep_for(2000ms);
  const long during_note = Wakeups() - after;
  std::cout << "wake-ups in 2 s: " << during_run << " while the script waits, " << during_note
            << " after its end\n";
  EXPECT_GE(before, 0);
  EXPECT_LE(during_run, 12);
  EXPECT_LE(during_note, 2);
  pty_->Type("\x1C");
  EXPECT_EQ(pty_->WaitExit(5000ms), 0);
}

}  // namespace
}  // namespace hosts
