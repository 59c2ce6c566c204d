/*
 * These tests build a HeadlessHost from a --keys script, put a pc::Machine on it and then check
 * where the virtual clock stands, which keys and mouse states the machine sees, and which dump
 * files exist. Start must come first in a test: it makes the folder, the host and the machine in
 * that order, then attaches the host. After that a test moves time with host->Wait, or through the
 * machine when it takes a key or idles.
 */
#include "hosts/headless/headless_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "hosts/screen_dump.h"
#include "pc/testing/memory_drive.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kSecond = 1000000;

// A script that does not parse marks the test as failed but does not stop it, since the function
// has to return a value.
KeyTimeline Timeline(const std::string& keys) {
  KeyTimeline timeline;
  std::string error;
  EXPECT_TRUE(ParseKeyTimeline(keys, timeline, error)) << error;
  return timeline;
}

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A headless host on a real PC, attached as a run attaches it. Dump files go to a fresh
// folder; `File(name)` is their place, for use in --keys.
class HeadlessTest : public ::testing::Test {
 protected:
  void Start(const std::string& keys) {
    dir = fs::path(::testing::TempDir()) /
          ("headless_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files left by an earlier, broken run would make the checks for existing dumps pass wrongly.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string script = keys;
    // A pass replaces one "dump:@" by "dump:" and the folder, so the marker is gone and the loop
    // ends when none is left.
    for (size_t at; (at = script.find("dump:@")) != std::string::npos;) {
      script.replace(at, 6, "dump:" + dir.string() + "/");
    }
    // With `errors` given, a test can read the messages about dumps instead of having them go to
    // standard error.
    host = std::make_unique<HeadlessHost>(Timeline(script), &errors);
    pc::MachineConfig config;
    config.drive = std::make_unique<pc::testing::MemoryDrive>();
    m = std::make_unique<pc::Machine>(std::move(config), *host);
    host->Attach(*m);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path File(const std::string& name) const { return dir / name; }

  // INT 16h function 00h: the program takes a key, waiting for it if need be.
  uint16_t TakeKey() {
    pc::Regs r;
    m->Int(pc::kIntKeyboard, r);
    return r.ax;
  }
  // Function 01h looks at the buffer without taking the key; the zero flag is set when the buffer
  // is empty.
  bool KeyWaiting() {
    pc::Regs r;
    r.ax = 0x0100;
    m->Int(pc::kIntKeyboard, r);
    return !r.zero;
  }
  // Shows the whole seconds of the virtual clock in the first two cells.
  void ShowSeconds() {
    const int64_t seconds = host->NowMicros() / kSecond;
    // A cell is a character byte and an attribute byte, so the first two characters lie at offsets
    // 0 and 2. At 48 seconds they are '4' and '8'.
    m->ActivePage()[0] = static_cast<uint8_t>('0' + seconds / 10 % 10);
    m->ActivePage()[2] = static_cast<uint8_t>('0' + seconds % 10);
  }
  std::string DumpedSeconds(const std::string& name) {
    const std::string text = ReadFile(File(name));
    // The screen's top row follows the first line break of the text dump.
    const size_t row = text.find('\n') + 1;
    return text.substr(row, 2);
  }

  std::string errors;
  std::unique_ptr<HeadlessHost> host;
  // Declared after `host` and so destroyed before it: the machine was built on a reference to that
  // host.
  std::unique_ptr<pc::Machine> m;
  fs::path dir;
};

TEST_F(HeadlessTest, KeysBeforeTheFirstWaitAreThereBeforeTheProgramStarts) {
  Start("a \"Bc\" wait:1s d");
  EXPECT_EQ(host->NowMicros(), 0);
  EXPECT_EQ(m->keys_waiting(), 3);
  // A key code has the scan code in its high byte and the character in its low byte: 1Eh and 61h
  // for 'a'.
  EXPECT_EQ(TakeKey(), 0x1E61);
  EXPECT_EQ(TakeKey(), 0x3042);
  EXPECT_EQ(TakeKey(), 0x2E63);
  EXPECT_EQ(host->NowMicros(), 0);
  // The buffer is empty by now, so this call waits and the clock jumps to the 'd' at 1 s.
  EXPECT_EQ(TakeKey(), 0x2064);
  EXPECT_EQ(host->NowMicros(), kSecond);
}

TEST_F(HeadlessTest, AWaitForInputJumpsToTheNextEvent) {
  Start("wait:5s Enter wait:250ms mouse:8,0");
  host->Wait(*m, pc::kNoDeadline);
  EXPECT_EQ(host->NowMicros(), 5 * kSecond);
  EXPECT_TRUE(KeyWaiting());
  host->Wait(*m, 6 * kSecond);  // woken by the mouse before the deadline
  EXPECT_EQ(host->NowMicros(), 5 * kSecond + 250000);
}

TEST_F(HeadlessTest, AWaitWithoutInputBeforeItsDeadlineRunsToIt) {
  Start("wait:5s x");
  host->Wait(*m, 3 * kSecond);
  EXPECT_EQ(host->NowMicros(), 3 * kSecond);
  EXPECT_FALSE(KeyWaiting());
  // The 'x' at 5 s ends this wait long before its deadline of 10 s.
  host->Wait(*m, 10 * kSecond);
  EXPECT_EQ(host->NowMicros(), 5 * kSecond);
  EXPECT_TRUE(KeyWaiting());
}

TEST_F(HeadlessTest, ADeadlineAlreadyPassedOnlyLooks) {
  Start("wait:1s x");
  host->Wait(*m, 0);
  EXPECT_EQ(host->NowMicros(), 0);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(HeadlessTest, WaitingForAKeyWhenTheInputIsUsedUpStopsWith125) {
  Start("a");
  EXPECT_EQ(TakeKey(), 0x1E61);
  try {
    TakeKey();
    FAIL() << "the wait returned";
  } catch (const HostStop& stop) {
    EXPECT_EQ(stop.status, 125);
    EXPECT_EQ(stop.message, "headless: input ended while the program waits for a key");
  }
}

TEST_F(HeadlessTest, NoWaitMayEndPastAnHourOfVirtualTime) {
  Start("");
  // The limit itself is still allowed: a wait to exactly 3600 s returns, and one microsecond more
  // throws.
  host->Wait(*m, kHeadlessTimeLimitMicros);
  EXPECT_EQ(host->NowMicros(), kHeadlessTimeLimitMicros);
  try {
    host->Wait(*m, kHeadlessTimeLimitMicros + 1);
    FAIL() << "the wait returned";
  } catch (const HostStop& stop) {
    EXPECT_EQ(stop.status, 125);
    EXPECT_EQ(stop.message, "headless: time limit");
  }
}

TEST_F(HeadlessTest, InputQueuedPastTheHourEndsTheRunAtTheLimit) {
  Start("wait:3601s a");
  EXPECT_THROW(host->Wait(*m, pc::kNoDeadline), HostStop);
}

TEST_F(HeadlessTest, ADumpDuringATickPollingPauseIsWrittenAtItsPlace) {
  Start("wait:49s dump:@at49.txt");
  // The seconds are drawn before the clock moves, so the step that crosses 49 s still has 48 on
  // the screen.
  while (host->NowMicros() < 50 * kSecond) {
    ShowSeconds();
    m->AddWatch(pc::kWatchTime);
    m->Idle();
  }
  ASSERT_TRUE(fs::exists(File("at49.txt")));
  EXPECT_EQ(DumpedSeconds("at49.txt"), "48");  // the screen of the last tick before 49 s
}

TEST_F(HeadlessTest, ADumpWaitsUntilTheKeysBeforeItAreTaken) {
  Start("a b dump:@after_b.txt c");
  // A deadline of 0 leaves the clock where it is, yet the wait still writes the dumps that are
  // ready.
  host->Wait(*m, 0);
  EXPECT_FALSE(fs::exists(File("after_b.txt")));
  TakeKey();
  host->Wait(*m, 0);
  EXPECT_FALSE(fs::exists(File("after_b.txt")));
  TakeKey();
  m->ActivePage()[0] = 'B';
  host->Wait(*m, 0);  // 'c', listed after the dump, still waits
  ASSERT_TRUE(fs::exists(File("after_b.txt")));
  EXPECT_EQ(DumpedSeconds("after_b.txt")[0], 'B');
}

TEST_F(HeadlessTest, DroppedKeysCountAsTaken) {
  Start("\"abcdefghijklmnopqrst\" dump:@full.txt");  // 20 keys: 5 dropped
  EXPECT_EQ(m->keys_waiting(), 15);
  // Fourteen of the fifteen keys held are taken, which leaves one before the dump is ready.
  for (int i = 0; i < 14; ++i) TakeKey();
  host->Wait(*m, 0);
  EXPECT_FALSE(fs::exists(File("full.txt")));
  EXPECT_EQ(TakeKey(), 0x186F);  // 'o', the last key the buffer held
  host->Wait(*m, 0);
  EXPECT_TRUE(fs::exists(File("full.txt")));
}

TEST_F(HeadlessTest, FinishWritesTheDumpsNeverWritten) {
  Start("a dump:@pending.txt wait:10s dump:@later.txt");
  host->Wait(*m, kSecond);
  EXPECT_FALSE(fs::exists(File("pending.txt")));
  host->Finish(*m);
  EXPECT_TRUE(fs::exists(File("pending.txt")));
  EXPECT_TRUE(fs::exists(File("later.txt")));
  // With the file removed, a second write by Finish would show as a new file.
  fs::remove(File("later.txt"));
  host->Finish(*m);  // once only
  EXPECT_FALSE(fs::exists(File("later.txt")));
}

TEST_F(HeadlessTest, ADumpThatCannotBeWrittenIsReported) {
  Start("dump:/nonexistent-dir/x.txt");
  host->Wait(*m, 0);
  EXPECT_NE(errors.find("headless: cannot write dump /nonexistent-dir/x.txt"), std::string::npos)
      << errors;
}

TEST_F(HeadlessTest, MouseEventsReachTheDriver) {
  Start("wait:1s mouse:-80,40 press wait:1s release");
  pc::Regs r;
  m->Int(pc::kIntMouse, r);  // function 0, reset: the pointer at the centre
  ASSERT_EQ(r.ax, 0xFFFF);
  // 1.5 s lies between the press at 1 s and the release at 2 s.
  host->Wait(*m, 1500000);
  r.ax = 3;
  m->Int(pc::kIntMouse, r);
  // The centre is 320,100, so a move by -80,40 ends at 240,140.
  EXPECT_EQ(r.cx, 240);
  EXPECT_EQ(r.dx, 140);
  EXPECT_EQ(r.bx & 1, 1);
  host->Wait(*m, 3 * kSecond);
  r.ax = 3;
  m->Int(pc::kIntMouse, r);
  EXPECT_EQ(r.bx & 1, 0);
}

}  // namespace
}  // namespace hosts
