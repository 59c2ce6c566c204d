#include "bench/study_screens.h"

#include <memory>
#include <utility>

#include "pc/testing/memory_drive.h"

namespace bench {

std::string SixtyFourKiBText() {
  std::string text;
  for (int line = 1; line <= 1024; ++line) {
    std::string row = "Line " + std::to_string(line) + " of a study text, as long as most lines";
    row.resize(62, '.');
    text += row + "\r\n";
  }
  return text;
}

pc::MachineConfig WithStudyFile() {
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  drive->AddFile("STUDY.TXT", SixtyFourKiBText());
  pc::MachineConfig config;
  config.drive = std::move(drive);
  return config;
}

}  // namespace bench
