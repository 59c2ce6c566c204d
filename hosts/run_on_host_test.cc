// One run on a host: the host gets every question of the PC whether or not the run is
// recorded, a fault of our own ends the run as one that could not go on (its files still
// written), and the caller that takes over at the end finds the files written and the
// host still set up.
#include "hosts/run_on_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

// A headless host that counts the PC's looks at the keyboard (every '@' line makes one:
// DOS checks for Ctrl-C) and says when it is finished.
class CountingHost : public HeadlessHost {
 public:
  CountingHost() : HeadlessHost(KeyTimeline{}) {}
  void TakeInput(pc::Machine&) override { ++looks; }
  bool is_finished() const { return finished(); }
  int looks = 0;
};

// The program of `source` on the core and DOS output, with 'Z' a command that fails as
// no script can make a command fail.
struct Program {
  explicit Program(const std::string& source) {
    std::string error;
    EXPECT_TRUE(rt::BuildScriptImage(source, "test", image, error)) << error;
    assembly.name = "runtest";
    rt::InstallCore(assembly);
    rt::InstallCopyExpander(assembly);
    assembly.commands.Set('Z', [](rt::RuntimeState&) { throw std::runtime_error("broken"); });
    rt::AttachScript(assembly, image);
  }
  std::vector<uint8_t> image;
  rt::ProgramAssembly assembly;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RunOnHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("run_on_host_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    options.headless = true;
    options.clock_start = ClockStart{{1994, 3, 5}, 0};
  }
  void TearDown() override { fs::remove_all(dir); }

  RunOutcome Run(CountingHost& host, const Program& program, RunSettings::After after = {}) {
    HeldStderr err(false);
    ::testing::internal::CaptureStderr();
    RunOutcome outcome =
        RunOnHost(host, program.assembly, pc::MachineConfig{}, {&options, "runtest", &err, after});
    said = ::testing::internal::GetCapturedStderr();
    return outcome;
  }

  fs::path dir;
  HostOptions options;
  std::string said;
};

TEST_F(RunOnHostTest, KeysReachTheHostWhetherOrNotTheRunIsRecorded) {
  const Program program("@one\n@two\n@three\nQUIT\n");
  CountingHost plain;
  ASSERT_EQ(Run(plain, program).status(), 0) << said;
  EXPECT_GE(plain.looks, 3);
  options.record_files = {(dir / "run.cast").string()};
  CountingHost recorded;
  ASSERT_EQ(Run(recorded, program).status(), 0) << said;
  EXPECT_EQ(recorded.looks, plain.looks);
  EXPECT_NE(Slurp(dir / "run.cast").find("three"), std::string::npos);
}

TEST_F(RunOnHostTest, AFaultOfOurOwnEndsTheRunWithOneAndItsFilesAreWritten) {
  const Program program("@before\nZ\n@after\nQUIT\n");
  options.dump_files = {(dir / "screen.txt").string()};
  options.record_files = {(dir / "run.cast").string()};
  CountingHost host;
  const RunOutcome outcome = Run(host, program);
  EXPECT_EQ(outcome.status(), 1);
  EXPECT_TRUE(outcome.end.host_stop);
  EXPECT_EQ(said, "runtest: internal error: broken\n");
  EXPECT_TRUE(host.is_finished());
  EXPECT_NE(Slurp(dir / "screen.txt").find("before"), std::string::npos);
  EXPECT_EQ(Slurp(dir / "screen.txt").find("after"), std::string::npos);
  EXPECT_NE(Slurp(dir / "run.cast").find("before"), std::string::npos);
}

// Watch mode's way: the caller takes over with the files written and the host set up, and
// the messages and warnings are its to show.
TEST_F(RunOnHostTest, TheCallerThatTakesOverFindsTheFilesWrittenAndTheHostSetUp) {
  const Program program("@shown\nYes\nQUIT\n");
  options.warn = true;
  options.dump_files = {(dir / "screen.txt").string()};
  options.record_files = {(dir / "no" / "run.cast").string()};
  CountingHost host;
  bool called = false;
  const RunOutcome outcome = Run(host, program, [&](pc::Machine& m, RunOutcome& run) {
    called = true;
    EXPECT_FALSE(host.is_finished());
    EXPECT_NE(Slurp(dir / "screen.txt").find("shown"), std::string::npos);
    EXPECT_EQ(run.held_warnings,
              "runtest:2:1: warning: no command module handles the letter 'Y': the line does "
              "nothing\n");
    EXPECT_TRUE(run.output_failed);
    EXPECT_EQ(run.messages.size(), 1u);
    host.Finish(m);
    return rt::RunEnd{7, "", false};
  });
  EXPECT_TRUE(called);
  EXPECT_EQ(outcome.end.status, 7);
  EXPECT_EQ(outcome.status(), kOutputFailedStatus);
  EXPECT_EQ(said, "") << "the messages are the caller's to say";
}

}  // namespace
}  // namespace hosts
