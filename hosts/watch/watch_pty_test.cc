// Watch mode in a terminal: scriptrt --watch on a pseudo-terminal whose far end is libvterm.
// The test saves the file and looks for the new screen, a broken file and its message, the
// note after the script's end, a quiet process while nothing changes, and Ctrl-\ to leave.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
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
    tcgetattr(pty_->program_fd(), &shell_modes_);
    std::vector<std::string> argv = {SCRIPTRT_PATH, "--drive", dir_.string(), "--watch"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(file_.string());
    pty_->Spawn(argv, kEnvironment);
  }
  // scriptrt WORDS through a shell that first enters `cwd` and sends standard output to
  // `out` and standard error to `err` (each unless empty).
  void StartInShell(const std::vector<std::string>& words, const std::filesystem::path& cwd,
                    const std::filesystem::path& out = {}, const std::filesystem::path& err = {}) {
    pty_ = std::make_unique<PseudoTerminal>(25, 80);
    tcgetattr(pty_->program_fd(), &shell_modes_);
    std::string command = "cd \"$1\" && shift && exec \"$0\" \"$@\"";
    if (!out.empty()) command += " >'" + out.string() + "'";
    if (!err.empty()) command += " 2>'" + err.string() + "'";
    std::vector<std::string> argv = {"/bin/sh", "-c", command, SCRIPTRT_PATH, cwd.string()};
    argv.insert(argv.end(), words.begin(), words.end());
    pty_->Spawn(argv, kEnvironment);
  }
  void ExpectTerminalPutBack() {
    termios modes{};
    tcgetattr(pty_->program_fd(), &modes);
    EXPECT_EQ(modes.c_lflag, shell_modes_.c_lflag);
    EXPECT_TRUE(pty_->vt().cursor_visible());
  }
  bool ShowsAnywhere(const std::string& text, std::chrono::milliseconds limit = 5000ms) {
    return pty_->PumpUntil(
        [&](const VirtualTerminal& vt) {
          for (int row = 0; row < 25; ++row) {
            if (vt.RowText(row).find(text) != std::string::npos) return true;
          }
          return false;
        },
        limit);
  }
  std::string Screen() {
    std::string text;
    for (int row = 0; row < 25; ++row) text += pty_->vt().RowText(row) + "\n";
    return text;
  }
  // Leaves with Ctrl-\ and expects status 0 and the terminal put back.
  void Leave() {
    pty_->Type("\x1C");
    EXPECT_EQ(pty_->WaitExit(5000ms), 0);
    pty_->Pump(60ms, 500ms);
    ExpectTerminalPutBack();
  }

  std::filesystem::path dir_, file_;
  std::unique_ptr<PseudoTerminal> pty_;
  termios shell_modes_{};
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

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

// Each run writes "ran" to standard output, which goes to a file: the file counts the runs.
TEST_F(WatchPtyTest, OnlyASaveOfTheScriptRunsItAndEachSaveRunsItOnce) {
  const std::filesystem::path runs = dir_ / "runs.txt";
  Save("@ran\nNA3,5,version 1\nQUIT\n");
  StartInShell({"--drive", dir_.string(), "--watch", file_.string()}, dir_, runs);
  ASSERT_TRUE(Shows(24, "ended with status 0")) << Screen();
  EXPECT_EQ(Count(Slurp(runs), "ran"), 1u);

  // What editors and other programs do beside the script: swap and backup files, another
  // file saved by a rename, a file made and removed again.
  std::ofstream(dir_ / ".show.script.swp") << "swap";
  std::ofstream(dir_ / "show.script~") << "backup";
  std::ofstream(dir_ / ".other.new") << "NA1,1,x\nQUIT\n";
  std::filesystem::rename(dir_ / ".other.new", dir_ / "other.script");
  std::ofstream(dir_ / "4913") << "";
  std::filesystem::remove(dir_ / "4913");
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(Count(Slurp(runs), "ran"), 1u) << "a change beside the script ran it";

  SaveInPlace("@ran\nNA3,5,version 2\nQUIT\n");
  ASSERT_TRUE(Shows(3, "version 2")) << Screen();
  Save("@ran\nNA3,5,version 3\nQUIT\n");
  ASSERT_TRUE(Shows(3, "version 3")) << Screen();
  SaveWithBackup("@ran\nNA3,5,version 4\nQUIT\n");
  ASSERT_TRUE(Shows(3, "version 4")) << Screen();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Count(Slurp(runs), "ran"), 4u) << "each save runs the script once";
  Leave();
}

TEST_F(WatchPtyTest, EachRunWritesTheDumpTheRecordingAndTheTrace) {
  const std::filesystem::path out = dir_ / "out";
  std::filesystem::create_directories(out);
  Save("NA3,5,version one\nQUIT\n");
  StartInShell({"--drive", dir_.string(), "--dump", (out / "screen.txt").string(), "--record",
                (out / "run.cast").string(), "--trace", "--watch", file_.string()},
               dir_, {}, out / "trace.txt");
  ASSERT_TRUE(Shows(24, "ended with status 0")) << Screen();
  std::this_thread::sleep_for(200ms);
  EXPECT_NE(Slurp(out / "screen.txt").find("version one"), std::string::npos);
  EXPECT_NE(Slurp(out / "run.cast").find("version one"), std::string::npos);
  EXPECT_NE(Slurp(out / "trace.txt").find("   1 NA3,5,version one\n"), std::string::npos);

  Save("NA3,5,version two\nQUIT\n");
  ASSERT_TRUE(Shows(3, "version two")) << Screen();
  std::this_thread::sleep_for(300ms);
  const std::string dump = Slurp(out / "screen.txt"), cast = Slurp(out / "run.cast");
  EXPECT_NE(dump.find("version two"), std::string::npos) << dump;
  EXPECT_EQ(cast.find("version one"), std::string::npos) << "each run records itself";
  EXPECT_NE(cast.find("version two"), std::string::npos);
  EXPECT_NE(Slurp(out / "trace.txt").find("   1 NA3,5,version two\n"), std::string::npos);
  Leave();
}

// The script's folder is drive C: (no --drive); the folder and the current directory go
// away, then the folder comes back and the script is saved in it again.
TEST_F(WatchPtyTest, ItsFolderAndTheCurrentDirectoryGoneItSaysWhyAndWatchesOn) {
  const std::filesystem::path folder = dir_ / "scripts", cwd = dir_ / "here";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(cwd);
  file_ = folder / "show.script";
  SaveInPlace("NA3,5,before\nQUIT\n");
  StartInShell({"--watch", file_.string()}, cwd);
  ASSERT_TRUE(Shows(24, "ended with status 0")) << Screen();
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(cwd);
  ASSERT_TRUE(Shows(0, "show.script does not run")) << Screen();
  ASSERT_TRUE(ShowsAnywhere("no longer exists")) << Screen();
  EXPECT_EQ(Screen().find("--drive"), std::string::npos) << Screen();

  std::filesystem::create_directories(folder);
  SaveInPlace("NA3,5,after\nQUIT\n");
  ASSERT_TRUE(Shows(3, "after")) << Screen();
  ASSERT_TRUE(Shows(24, "ended with status 0")) << Screen();
  Leave();
}

TEST_F(WatchPtyTest, TheFolderRemovedAndMadeAgainIsWatchedAgain) {
  Save("NA3,5,before\nQUIT\n");
  Start();
  ASSERT_TRUE(Shows(24, "ended with status 0")) << Screen();
  std::filesystem::remove_all(dir_);
  ASSERT_TRUE(Shows(0, "show.script does not run")) << Screen();
  std::filesystem::create_directories(dir_);
  std::this_thread::sleep_for(100ms);
  Save("NA3,5,made again\nQUIT\n");
  ASSERT_TRUE(Shows(3, "made again")) << Screen();
  Leave();
}

TEST_F(WatchPtyTest, ASymlinkedScriptRunsWhenItsTargetElsewhereIsSaved) {
  const std::filesystem::path elsewhere = dir_ / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  const std::filesystem::path target = elsewhere / "real.script";
  std::ofstream(target) << "NA3,5,target one\nQUIT\n";
  std::filesystem::create_symlink(target, file_);
  Start();
  ASSERT_TRUE(Shows(3, "target one")) << Screen();
  std::ofstream(target) << "NA3,5,target two\nQUIT\n";
  ASSERT_TRUE(Shows(3, "target two")) << Screen();
  std::ofstream(elsewhere / ".real.new") << "NA3,5,target three\nQUIT\n";
  std::filesystem::rename(elsewhere / ".real.new", target);
  ASSERT_TRUE(Shows(3, "target three")) << Screen();
  Leave();
}

// Ctrl-\ leaves at once while another file, or the script itself, changes every 20 ms.
TEST_F(WatchPtyTest, CtrlBackslashLeavesWhileFilesChangeEvery20ms) {
  for (const bool the_script : {false, true}) {
    SCOPED_TRACE(the_script ? "the script changes" : "a neighbour changes");
    Save("NA3,5,steady\nQUIT\n");
    Start();
    ASSERT_TRUE(Shows(24, "ended with status 0")) << Screen();
    std::atomic<bool> done = false;
    std::thread writer([&] {
      for (int i = 0; !done; ++i) {
        std::ofstream(the_script ? file_ : dir_ / "log.txt") << "NA3,5,change " << i << "\nQUIT\n";
        std::this_thread::sleep_for(20ms);
      }
    });
    std::this_thread::sleep_for(400ms);
    pty_->Type("\x1C");
    const std::optional<int> status = pty_->WaitExit(3000ms);
    done = true;
    writer.join();
    EXPECT_EQ(status, 0);
    if (!status) {
      kill(pty_->child(), SIGKILL);
      pty_->WaitExit(2000ms);
      continue;
    }
    pty_->Pump(60ms, 500ms);
    ExpectTerminalPutBack();
  }
}

TEST_F(WatchPtyTest, AFifoOrADirectoryInTheScriptsPlaceIsRefusedNotRead) {
  Save("NA3,5,a script\nQUIT\n");
  Start();
  ASSERT_TRUE(Shows(24, "ended with status 0")) << Screen();
  std::filesystem::remove(file_);
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  ASSERT_TRUE(ShowsAnywhere("is a FIFO, not a script file")) << Screen();
  std::filesystem::remove(file_);
  std::filesystem::create_directory(file_);
  ASSERT_TRUE(ShowsAnywhere("is a directory, not a script file")) << Screen();
  std::filesystem::remove(file_);
  Save("NA3,5,a script again\nQUIT\n");
  ASSERT_TRUE(Shows(3, "a script again")) << Screen();
  std::filesystem::remove(file_);
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  ASSERT_TRUE(ShowsAnywhere("is a FIFO")) << Screen();
  pty_->Type("\x1C");
  const std::optional<int> status = pty_->WaitExit(3000ms);
  if (!status) kill(pty_->child(), SIGKILL);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace hosts
