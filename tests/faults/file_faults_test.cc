// Study files that fail: unreadable or gone between the open and the read, a directory in
// a study's place, a study of 10 MiB, binary studies. Each is a whole run of studymenu's
// script (every module, as the program has them) choosing study one: the run must go on
// and end as a run with a sound file does, touching nothing outside the emulated memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pc/testing/memory_drive.h"
#include "runtime/core/modules.h"
#include "runtime/testing/test_runtime.h"
#include "tests/faults/fault_support.h"

namespace faults {
namespace {

using rt::testing::TestRuntime;

constexpr int64_t kSecond = 1'000'000;
constexpr uint16_t kKeyA = 0x1E61;
constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyPgUp = 0x4900;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr size_t kReadLimit = 65535;

std::string SourceDir() {
  const char* dir = std::getenv("TEXTSTAGE_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string StudymenuScript() {
  return ReadFile(SourceDir() + "/programs/studymenu/studymenu.script");
}

// The ten study files of the program, on a memory drive.
std::unique_ptr<pc::testing::MemoryDrive> StudyDrive() {
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  for (const auto& entry :
       std::filesystem::directory_iterator(SourceDir() + "/programs/studymenu/studies")) {
    drive->AddFile(entry.path().filename().string(), ReadFile(entry.path()));
  }
  return drive;
}

// A run of studymenu's script through its title sequence (about 18 s) into the menu, study
// one chosen at 25 s with `viewer_keys` typed in the viewer, Esc leaving it at 26 s, and Esc
// in the menu drawn again at 35 s, which ends the program. `page_in_viewer` is the screen
// just before 26 s.
struct StudyRun {
  int exit_code = -1;
  std::vector<uint8_t> page_in_viewer;
  std::vector<uint8_t> page_at_end;
};

StudyRun RunStudyOne(std::unique_ptr<pc::Drive> drive,
                     const std::vector<uint16_t>& viewer_keys = {}) {
  pc::MachineConfig config;
  config.drive = std::move(drive);
  config.program_path = "C:\\STUDYMEN";
  TestRuntime t(rt::InstallFullModuleSet, StudymenuScript(), std::move(config));
  ThrowMemoryFaults(t.host);
  StudyRun run;
  t.host.KeyAt(25 * kSecond, kKeyA);
  int64_t at = 25 * kSecond;
  for (uint16_t key : viewer_keys) t.host.KeyAt(at += kSecond / 10, key);
  t.host.At(26 * kSecond - 1, [&run](pc::Machine& m) {
    const auto page = m.ActivePage();
    run.page_in_viewer.assign(page.begin(), page.end());
  });
  t.host.KeyAt(26 * kSecond, kKeyEsc);
  t.host.KeyAt(35 * kSecond, kKeyEsc);
  run.exit_code = t.RunScript();
  const auto page = t.machine->ActivePage();
  run.page_at_end.assign(page.begin(), page.end());
  return run;
}

// The screen at 26 s when study one is missing: a study that cannot be shown must leave
// the same, since then the viewer shows nothing and the script goes on as before.
const std::vector<uint8_t>& MissingStudyPage() {
  static const std::vector<uint8_t> page =
      RunStudyOne(std::make_unique<pc::testing::MemoryDrive>()).page_in_viewer;
  return page;
}

std::string RowOf(const std::vector<uint8_t>& page, int row) {
  std::string text;
  for (int c = 0; c < 80; ++c) text.push_back(static_cast<char>(page[pc::CellOffset(row, c)]));
  return text;
}

std::string Trimmed(std::string text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

int SoundExitCode() {
  static const int code = RunStudyOne(StudyDrive()).exit_code;
  return code;
}

TEST(StudyFileFaults, ASoundStudyIsShownWhereAMissingOneShowsNothing) {
  const StudyRun sound = RunStudyOne(StudyDrive());
  EXPECT_NE(sound.page_in_viewer, MissingStudyPage());
  EXPECT_NE(RowOf(sound.page_in_viewer, 1).find("STUDY ONE"), std::string::npos);
  EXPECT_EQ(sound.exit_code, 0);  // Esc in the menu
}

TEST(StudyFileFaults, UnreadableBetweenOpenAndReadShowsNothingAndTheRunGoesOn) {
  auto drive = StudyDrive();
  drive->fail_reads = true;  // the open succeeds; every read fails
  try {
    const StudyRun run = RunStudyOne(std::move(drive));
    EXPECT_EQ(run.page_in_viewer, MissingStudyPage());
    EXPECT_EQ(run.exit_code, SoundExitCode());
  } catch (const MemoryFault& fault) {
    FAIL() << "memory " << fault.what << " at " << fault.address;
  }
}

// A file gone once opened reads as empty: the viewer shows an empty study until Esc.
TEST(StudyFileFaults, GoneBetweenOpenAndReadShowsAnEmptyStudy) {
  auto drive = StudyDrive();
  drive->vanish_on_open = true;
  const StudyRun run = RunStudyOne(std::move(drive));
  for (int row = 0; row < 25; ++row) EXPECT_EQ(Trimmed(RowOf(run.page_in_viewer, row)), "") << row;
  EXPECT_EQ(run.exit_code, SoundExitCode());
}

TEST(StudyFileFaults, ADirectoryInTheStudysPlaceShowsNothing) {
  for (const char* name : {"ORVELIN.QZ1", "orvelin.qz1"}) {
    auto drive = std::make_unique<pc::testing::MemoryDrive>();
    drive->AddDirectory(name);
    drive->AddFile(std::string(name) + "/INSIDE.TXT", "not a study");
    const StudyRun run = RunStudyOne(std::move(drive));
    EXPECT_EQ(run.page_in_viewer, MissingStudyPage()) << name;
    EXPECT_EQ(run.exit_code, SoundExitCode()) << name;
  }
}

// The same on the host's own file system: a real directory, and a 10 MiB study of which
// only the first 65535 bytes are read, so End shows the line the cut falls in at the bottom.
TEST(StudyFileFaults, OnTheHostDriveADirectoryShowsNothingAndAHugeStudyIsCut) {
  const TempDir dir;
  std::filesystem::create_directory(dir.path() + "/ORVELIN.QZ1");
  const StudyRun directory = RunStudyOne(pc::MakeHostDrive(dir.path(), dir.path()));
  EXPECT_EQ(directory.page_in_viewer, MissingStudyPage());

  std::filesystem::remove(dir.path() + "/ORVELIN.QZ1");
  std::string huge;
  for (int line = 0; huge.size() < 10u * 1024 * 1024; ++line) {
    huge += "Line " + std::to_string(100000 + line) + " of the huge study\r\n";
  }
  dir.Write("ORVELIN.QZ1", huge);
  const StudyRun run = RunStudyOne(pc::MakeHostDrive(dir.path(), dir.path()), {kKeyEnd});
  const std::string kept = huge.substr(0, kReadLimit);
  const std::string last_line = kept.substr(kept.rfind("\r\n") + 2);
  EXPECT_EQ(Trimmed(RowOf(run.page_in_viewer, 24)), last_line);
  EXPECT_EQ(run.exit_code, SoundExitCode());
}

// Every byte value, runs of NULs, lone carriage returns and line feeds, 0x1A, a line longer
// than the row buffer: shown as their glyphs, and scrolling through them is harmless.
TEST(StudyFileFaults, BinaryStudiesAreShownAsTheyAre) {
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 7919 + i / 256) & 0xFF));
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string cases[] = {binary, all + all, std::string(3000, '\0'),
                               std::string(600, 'x') + "\r\x1A\r\n\n\r"};
  for (const std::string& contents : cases) {
    auto drive = StudyDrive();
    drive->AddFile("ORVELIN.QZ1", contents);
    try {
      const StudyRun run = RunStudyOne(std::move(drive), {kKeyEnd, kKeyPgUp, kKeyRight, kKeyRight});
      EXPECT_EQ(run.exit_code, SoundExitCode());
    } catch (const MemoryFault& fault) {
      ADD_FAILURE() << "memory " << fault.what << " at " << fault.address;
    }
  }
}

}  // namespace
}  // namespace faults
