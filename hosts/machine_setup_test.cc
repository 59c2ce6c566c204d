/*
 * Checks how host paths, options, the clock and the environment end up in a pc::MachineConfig, and
 * which message a bad drive gives. The path cases need no files, while the fixture gives the other
 * tests a real folder to serve as drive C:. One test goes further and boots a machine from the
 * config, then questions it through its interrupts. Tests that change the process's current
 * directory save it first and go back before the folder is deleted.
 */
#include "hosts/machine_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"

extern char** environ;

namespace hosts {
namespace {

namespace fs = std::filesystem;

struct PathCase {
  const char* executable;
  const char* root;
  const char* dos;
};

TEST(DosProgramPath, InsideTheDriveOrElseTheRootAndItsName) {
  const PathCase cases[] = {
      {"/nonexistent/disk/bin/studymenu", "/nonexistent/disk", "C:\\BIN\\STUDYMENU"},
      {"/nonexistent/disk/Prog.exe", "/nonexistent/disk/", "C:\\PROG.EXE"},
      {"/nonexistent/disk/a/../b/x", "/nonexistent/disk", "C:\\B\\X"},
      {"/nonexistent/other/diskintro", "/nonexistent/disk", "C:\\DISKINTRO"},
      {"/nonexistent/diskette/x", "/nonexistent/disk", "C:\\X"},
      {"/nonexistent/x", "/nonexistent/disk/deeper", "C:\\X"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(DosProgramPath(c.executable, c.root), c.dos) << c.executable;
}

class MachineSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CTest runs each test in a process of its own, in parallel: one folder each.
    dir = fs::path(::testing::TempDir()) /
          ("machine_setup_test_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Creates dir along with bin, and a folder left by an earlier run is no error.
    fs::create_directories(dir / "bin");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(MachineSetupTest, TheConfigFollowsTheOptions) {
  HostOptions options;
  options.mono = true;
  options.mouse = MouseMode::kOff;
  options.memory_kb = 128;
  options.drive = dir.string();
  // 36000 seconds is 10:00:00. The LL suffix is needed because the product, 36 thousand million,
  // overflows a 32-bit int.
  options.clock_start = ClockStart{{1994, 3, 5}, 36000LL * 1000000};
  pc::MachineConfig config;
  std::string error;
  ASSERT_TRUE(MakeMachineConfig(options, {"m", "x"}, dir / "bin" / "studymenu", config, error))
      << error;
  EXPECT_TRUE(config.mono);
  EXPECT_FALSE(config.mouse);
  EXPECT_EQ(config.memory_kb, 128u);
  EXPECT_EQ(config.start_date.year, 1994);
  EXPECT_EQ(config.start_date.day, 5);
  EXPECT_EQ(config.start_time_us, 36000LL * 1000000);
  // Only the folder bin exists; the program file itself is never created, so the path is worked
  // out without it.
  EXPECT_EQ(config.program_path, "C:\\BIN\\STUDYMENU");
  EXPECT_EQ(config.words, (std::vector<std::string>{"m", "x"}));
  ASSERT_NE(config.drive, nullptr);
  ASSERT_FALSE(config.environment.empty());
  // Entries keep the order of environ. The direct comparison relies on the first one being plain
  // ASCII, which reads the same in both encodings.
  EXPECT_EQ(config.environment.front(), environ[0]);
  // The mouse's mode decides whose pointer the driver's is.
  for (const auto& [mode, pointer] : {std::pair{MouseMode::kClick, pc::PointerKind::kUsers},
                                      std::pair{MouseMode::kMotion, pc::PointerKind::kPushed}}) {
    options.mouse = mode;
    // A fresh config each round, so that no value can carry over from the mode before.
    pc::MachineConfig with_mouse;
    ASSERT_TRUE(MakeMachineConfig(options, {}, dir / "bin" / "studymenu", with_mouse, error));
    EXPECT_TRUE(with_mouse.mouse);
    EXPECT_EQ(with_mouse.pointer, pointer);
  }
}

// A command line of no options: the PC that every run gets unless an option says
// otherwise, seen from inside it: a colour adapter in text mode 3, all 640 KB, a mouse
// driver, and drive C: the current directory.
TEST_F(MachineSetupTest, WithoutOptionsThePcIsAColourPcOf640KbWithAMouseOnTheCurrentFolder) {
  const fs::path home = fs::current_path();
  // MakeMachineConfig reads the current directory when it is called, so the change has to come
  // before it.
  fs::current_path(dir);
  std::ofstream(dir / "HERE.TXT") << "here";
  // A writable array, because argv holds char pointers and a string literal does not convert to
  // one.
  char program[] = "prog";
  char* argv[] = {program, nullptr};
  HostOptions options;
  std::string error;
  ASSERT_TRUE(ParseHostOptions(1, argv, options, error)) << error;
  pc::MachineConfig config;
  ASSERT_TRUE(MakeMachineConfig(options, {}, dir / "prog", config, error)) << error;
  // Back home before the machine starts: the open below must find HERE.TXT through the folder
  // stored in the config, not through the process's current directory.
  fs::current_path(home);

  pc::testing::ManualHost host;
  const std::unique_ptr<pc::Machine> m = pc::testing::MakeTestMachine(host, std::move(config));
  using pc::testing::Ax, pc::testing::Call;
  EXPECT_EQ(Call(*m, pc::kIntVideo, Ax(0x0F00)).al(), 3);  // the video mode
  // Interrupt 12h returns the conventional memory in KB in AX.
  EXPECT_EQ(Call(*m, pc::kIntMemorySize, pc::Regs{}).ax, 640);
  EXPECT_EQ(Call(*m, pc::kIntMouse, Ax(0x0000)).ax, 0xFFFF);  // a driver answers its reset
  const pc::FarPtr name = pc::testing::PutString(*m, "HERE.TXT");
  // DOS function 3Dh with AL 0 opens for reading the file whose name is at DS:DX; a clear carry
  // flag means it was found. The bare name also shows that the PC starts in that folder.
  pc::Regs open = Ax(0x3D00);
  open.ds = pc::FarSegment(name);
  open.dx = pc::FarOffset(name);
  EXPECT_FALSE(pc::testing::Dos(*m, open).carry);
}

TEST_F(MachineSetupTest, WordsAndEnvironmentReachDosInCodePage437) {
  // Set before the config is made, since the environment is copied at that point.
  ASSERT_EQ(setenv("TEXTSTAGE_GREETING", "grüß €", 1), 0);
  HostOptions options;
  options.drive = dir.string();
  pc::MachineConfig config;
  std::string error;
  ASSERT_TRUE(MakeMachineConfig(options, {"ü", "£", "€", "\xFC"}, "/x", config, error)) << error;
  // ü is byte 81h and £ is 9Ch in code page 437. The euro sign has no byte there, and a lone FCh
  // is not valid UTF-8, so both become '?'.
  EXPECT_EQ(config.words, (std::vector<std::string>{"\x81", "\x9C", "?", "?"}));
  EXPECT_NE(std::ranges::find(config.environment, "TEXTSTAGE_GREETING=gr\x81\xE1 ?"),
            config.environment.end());
}

TEST_F(MachineSetupTest, WithoutAClockTheLocalTimeIsTaken) {
  HostOptions options;
  options.drive = dir.string();
  pc::MachineConfig config;
  std::string error;
  ASSERT_TRUE(MakeMachineConfig(options, {}, "/usr/bin/x", config, error));
  // The present moment can't be predicted, so only bounds are checked. A year still counted from
  // 1900 would fail here, being far below 2000.
  EXPECT_GE(config.start_date.year, 2000);
  EXPECT_LT(config.start_time_us, 86400LL * 1000000);
  EXPECT_EQ(config.program_path, "C:\\X");
}

TEST_F(MachineSetupTest, TheDriveMustBeADirectory) {
  std::ofstream(dir / "file.txt") << "x";
  // A regular file and a missing path get the same message, because the drive was named with
  // --drive; only a default drive tells the two apart.
  for (const fs::path& bad : {dir / "file.txt", dir / "missing"}) {
    HostOptions options;
    options.drive = bad.string();
    pc::MachineConfig config;
    std::string error;
    EXPECT_FALSE(MakeMachineConfig(options, {}, "/x", config, error));
    EXPECT_EQ(error, "--drive " + bad.string() + ": not a directory");
  }
}

// A shell can stand in a folder that has since been removed; getcwd then fails.
TEST_F(MachineSetupTest, ADeletedCurrentDirectoryNeedsADrive) {
  const fs::path home = fs::current_path();
  fs::create_directories(dir / "gone");
  fs::current_path(dir / "gone");
  // Linux lets a process remove the directory it stands in.
  fs::remove(dir / "gone");
  HostOptions options;
  pc::MachineConfig config;
  std::string error;
  EXPECT_FALSE(MakeMachineConfig(options, {}, "/x", config, error));
  EXPECT_EQ(error, "the current directory no longer exists (give the drive with --drive DIR)");
  options.drive = dir.string();
  // The current directory is still gone; the drive alone makes the same call succeed.
  EXPECT_TRUE(MakeMachineConfig(options, {}, "/x", config, error)) << error;
  ASSERT_NE(config.drive, nullptr);
  EXPECT_TRUE(config.drive->CurrentDirectory().empty());  // the root
  fs::current_path(home);
}

}  // namespace
}  // namespace hosts
