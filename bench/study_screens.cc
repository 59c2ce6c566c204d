/*
 * Generates the study text from a fixed seed, so every call gives the same bytes, and puts it on
 * an in-memory drive inside a machine configuration.
 */
#include "bench/study_screens.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "pc/testing/memory_drive.h"

namespace bench {

std::string SixtyFourKiBText() {
  constexpr const char* kWords[] = {"grace",  "faith",  "hope",   "love",  "light", "word",
                                    "spirit", "truth",  "peace",  "mercy", "lord",  "king",
                                    "people", "church", "prayer", "joy"};
  uint32_t seed = 6;
  std::string text;
  for (int line = 1; line <= 1024; ++line) {
    std::string row = std::to_string(line);
    row.insert(0, 4 - std::min<size_t>(row.size(), 4), ' ');
    while (row.size() < 62) {
      seed = seed * 1664525u + 1013904223u;  // the numbers of a small linear congruence
      row += ' ';
      // The top four bits pick one of the 16 words.
      row += kWords[seed >> 28];
    }
    // The last word may overshoot and is cut; 62 characters plus CR LF make 64 bytes, and 1024
    // rows make 65536.
    row.resize(62);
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
