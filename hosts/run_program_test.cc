/*
 * Runs small scripts through RunProgram and checks what a caller of the program sees: the exit
 * status, the text on the two output streams and the screen dump left behind. RunTestProgram
 * builds an argv and captures both streams around one run. The fixture makes a folder that serves
 * as the drive and receives the dump, Headless builds the options for such a run, and ReadDump
 * parses the result. The failing loader and the memory fault need set-ups of their own, so they
 * call RunProgram without RunTestProgram.
 */
#include "hosts/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/screen_dump.h"
#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"
#include "textstage_version.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

// A small program: '@' output and the pause command on the core.
const rt::ProgramAssembly& TestProgram() {
  // Static, so the image stays valid for as long as the program below, which is attached to it. It
  // must be built first, as the program's initializer uses it.
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> built;
    std::string error;
    EXPECT_TRUE(rt::BuildScriptImage("@hello\nAA\n@after\nQUIT\n", "test", built, error)) << error;
    return built;
  }();
  static const rt::ProgramAssembly program = [] {
    rt::ProgramAssembly p;
    p.name = "testprog";
    rt::InstallCore(p);
    rt::InstallCopyExpander(p);
    rt::InstallKeyInput(p);
    rt::InstallPauseModule(p);
    rt::AttachScript(p, image);
    return p;
  }();
  return program;
}

// What one run leaves: its exit status and the text it sent to standard output and standard error.
struct Outcome {
  int status;
  std::string out, err;
};

// Takes `args` without the program's name, which it puts in front as argv[0]. The argv pointers
// point into the strings of `args`, so the insertion has to come before they are taken: growing
// the vector afterwards could move the strings.
Outcome RunTestProgram(std::vector<std::string> args) {
  args.insert(args.begin(), "testprog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // args.size() counts the name but not the closing null pointer, as argc does in main.
  const int status = RunProgram(static_cast<int>(args.size()), argv.data(), TestProgram());
  // Fetching the text also ends the capture, so both streams are fetched on every run, even where
  // a test looks at one of them.
  std::string err = ::testing::internal::GetCapturedStderr();
  return {status, ::testing::internal::GetCapturedStdout(), err};
}

class RunProgramTest : public ::testing::Test {
 protected:
  // The death test below may enter SetUp a second time in a child process; create_directories
  // accepts a folder that is already there.
  void SetUp() override {
    // CTest runs each test in a process of its own, in parallel: one folder each.
    dir = fs::path(::testing::TempDir()) /
          ("run_program_test_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Dump() const { return (dir / "screen.txt").string(); }
  // Reads in binary so that the bytes reach ParseDump unchanged. A dump that is absent or
  // malformed fails the test here through EXPECT_TRUE, yet the caller still gets a snapshot to go
  // on with.
  ScreenSnapshot ReadDump() const {
    std::ifstream in(Dump(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScreenSnapshot dump;
    std::string error;
    EXPECT_TRUE(ParseDump(text, dump, error)) << error;
    return dump;
  }
  // The options of a repeatable run without a terminal: a fixed clock, the test's folder as the
  // drive and the dump inside it. `more` goes last, so a test can add its keys or flags.
  std::vector<std::string> Headless(std::vector<std::string> more) const {
    std::vector<std::string> args = {
        "--headless", "--clock", "1994-03-05T10:00:00", "--drive", dir.string(), "--dump", Dump()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  fs::path dir;
};

// The characters of one row without the blanks at its end. For a blank row find_last_not_of gives
// npos, and npos + 1 wraps to 0, so the result is the empty string.
std::string RowText(const ScreenSnapshot& dump, int row) {
  std::string text;
  for (int c = 0; c < 80; ++c) text += static_cast<char>(dump.cells[pc::CellOffset(row, c)]);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(RunProgramTest, VersionAndHelpGoToStandardOutput) {
  const Outcome version = RunTestProgram({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("testprog ") + textstage::kVersion + "\n");
  const Outcome help = RunTestProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: testprog [host options]"), std::string::npos) << help.out;
  EXPECT_TRUE(help.err.empty());
}

TEST_F(RunProgramTest, AWrongOptionExitsWithTwo) {
  const Outcome bad = RunTestProgram({"--memory", "9999"});
  EXPECT_EQ(bad.status, 2);
  // rfind with position 0 can match only at the start, so this checks that the message begins with
  // the text.
  EXPECT_EQ(bad.err.rfind("testprog: --memory: '9999'", 0), 0u) << bad.err;
  const Outcome drive = RunTestProgram({"--headless", "--drive", (dir / "missing").string()});
  EXPECT_EQ(drive.status, 2);
  EXPECT_NE(drive.err.find("not a directory"), std::string::npos) << drive.err;
}

// ESC (1Bh) and BEL (07h) must come out as the visible text \x1B and \x07. The bytes C2h 9Bh are
// the UTF-8 form of the control character U+009B, so they are shown as the single \x9B.
TEST_F(RunProgramTest, MessagesNameControlCharactersInsteadOfSendingThem) {
  const Outcome memory = RunTestProgram({"--memory", "\x1B[31m"});
  EXPECT_EQ(memory.err, "testprog: --memory: '\\x1B[31m' is not a size in KB from 64 to 640\n");
  const Outcome drive = RunTestProgram({"--headless", "--drive", "\x1B]0;t\x07\xC2\x9B"});
  EXPECT_EQ(drive.err, "testprog: --drive \\x1B]0;t\\x07\\x9B: not a directory\n");
}

TEST_F(RunProgramTest, TheProgramsResultIsTheExitStatus) {
  const Outcome run = RunTestProgram(Headless({"--keys", "Enter"}));
  // 1Ch is the PC scan code of Enter: the key that ends the pause becomes the program's result.
  EXPECT_EQ(run.status, 0x1C) << run.err;
  const ScreenSnapshot dump = ReadDump();
  EXPECT_EQ(RowText(dump, 0), "hello");
  EXPECT_EQ(RowText(dump, 1), "after");
}

TEST_F(RunProgramTest, InputEndingDuringAKeyWaitStopsWith125AndStillDumps) {
  // With no --keys the input is over at once, so the AA pause can't be satisfied. "hello" was
  // written before it and must still be in the dump.
  const Outcome run = RunTestProgram(Headless({}));
  EXPECT_EQ(run.status, 125);
  EXPECT_NE(run.err.find("headless: input ended while the program waits for a key"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(RowText(ReadDump(), 0), "hello");
}

// A run whose dump cannot be written ends with 125 and says which file; so does one whose
// dump: token cannot be written.
TEST_F(RunProgramTest, ADumpThatCannotBeWrittenEndsWith125) {
  // On Linux /dev/full can be opened but refuses each write for lack of space, which tests a
  // failure after the open. The second run fails at the open instead, as the folder "missing"
  // doesn't exist.
  const Outcome full = RunTestProgram(
      {"--headless", "--drive", dir.string(), "--keys", "Enter", "--dump", "/dev/full"});
  EXPECT_EQ(full.status, 125);
  EXPECT_EQ(full.err, "testprog: cannot write dump /dev/full: No space left on device\n");
  const std::string missing = (dir / "missing" / "s.dump").string();
  // The dump: token stands before Enter, so its failure comes while the program waits. The run
  // still goes on to "after", and only its status tells of the failure.
  const Outcome token = RunTestProgram(Headless({"--keys", "dump:" + missing + " Enter"}));
  EXPECT_EQ(token.status, 125);
  EXPECT_EQ(token.err, "headless: cannot write dump " + missing + ": No such file or directory\n");
  EXPECT_EQ(RowText(ReadDump(), 1), "after");  // the --dump file is still written
}

TEST_F(RunProgramTest, TraceWritesEachLineWithItsNumber) {
  const Outcome run = RunTestProgram(Headless({"--trace", "--keys", "x"}));
  // 2Dh is the scan code of x. The trace pads the line number to four places, hence the three
  // blanks before each digit.
  EXPECT_EQ(run.status, 0x2D);
  EXPECT_NE(run.err.find("   1 @hello\n   2 AA\n   3 @after\n"), std::string::npos) << run.err;
}

TEST_F(RunProgramTest, WithoutATerminalTheProgramSaysSoAndExitsWithOne) {
  // Needs both streams detached: with a terminal on either one the refusal can't be relied on, so
  // the test is skipped.
  if (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO)) GTEST_SKIP() << "a terminal is attached";
  const Outcome run = RunTestProgram({"--drive", dir.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("testprog: needs a terminal (or --headless)\n"), std::string::npos)
      << run.err;
}

// The loader gets the words left once the host options are taken out, so words.at(0) is the
// script's name and not --headless. Its message is printed as it stands, with only a newline added
// and no program name in front.
TEST_F(RunProgramTest, ALoaderThatFailsExitsWithTwoAndItsMessage) {
  std::vector<std::string> args = {"scriptrt", "--headless", "missing.script"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ::testing::internal::CaptureStderr();
  const int status =
      RunProgram(3, argv.data(),
                 [](std::vector<std::string>& words, rt::ProgramAssembly&, std::string& error) {
                   error = "cannot read " + words.at(0);
                   return false;
                 });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot read missing.script\n");
}

// A program whose one command reads past the end of the PC's memory.
int RunFaultyProgram(std::vector<std::string> args) {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> built;
    std::string error;
    rt::BuildScriptImage("Z\nQUIT\n", "faulty", built, error);
    return built;
  }();
  rt::ProgramAssembly program;
  program.name = "faultprog";
  rt::InstallCore(program);
  rt::InstallCopyExpander(program);
  // The address lies 16 bytes past the end of memory, so the fault comes as soon as the script's
  // first line runs.
  program.commands.Set('Z', [](rt::RuntimeState& rt) { rt.pc->Read8(pc::kMemorySize + 16); });
  rt::AttachScript(program, image);
  args.insert(args.begin(), "faultprog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return RunProgram(static_cast<int>(args.size()), argv.data(), program);
}

TEST_F(RunProgramTest, AMemoryFaultFinishesTheHostBeforeTheProcessAborts) {
  // The threadsafe style starts the test binary again for the child, which runs this test from its
  // beginning. The folder's name comes from the test's name, so parent and child use the same one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path pending = dir / "pending.txt";  // behind a key the program never takes
  // The program faults without taking the key a, so the dump: token behind it is still waiting.
  // Its file can appear only if the host is finished before the abort.
  EXPECT_DEATH(RunFaultyProgram(
                   {"--headless", "--drive", dir.string(), "--keys", "a dump:" + pending.string()}),
               "faultprog: memory fault");
  // Checked in the parent: the file is what the dead child leaves behind for it to see.
  EXPECT_TRUE(fs::exists(pending));
}

}  // namespace
}  // namespace hosts
