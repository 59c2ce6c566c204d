// Drive C: made of files held in memory, read only: the files a program carries with it.
// Directories are those the files' paths name; names match as DOS matches them (without
// case). Nothing lies outside it: ".." stops at its root as on every drive, and no name
// reaches the host's files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/drive.h"

namespace pc {

// A file of such a drive: its path from the root, '/' between components, and its bytes.
struct DriveFile {
  std::string path;
  std::vector<uint8_t> bytes;
};

// The drive of `files`, its current directory `current_directory` ('/' between components)
// when the files name it, else the root. A path with an empty component is read as if the
// component were not there; of two files with one name the first is kept.
std::unique_ptr<Drive> MakeFilesDrive(std::vector<DriveFile> files,
                                      const std::string& current_directory = "");

}  // namespace pc
