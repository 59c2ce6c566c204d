/*
 * Moves each file's path and bytes into the form the drive takes, so that contents are not copied
 * here, and makes the drive from them.
 */
#include "hosts/web/page_drive.h"

#include <utility>

#include "pc/files_drive.h"

namespace hosts {

std::unique_ptr<pc::Drive> MakePageDrive(std::vector<PageFile> files,
                                         const std::string& current_directory) {
  std::vector<pc::DriveFile> held;
  held.reserve(files.size());
  for (PageFile& file : files) held.push_back({std::move(file.path), std::move(file.bytes)});
  return pc::MakeFilesDrive(std::move(held), current_directory);
}

}  // namespace hosts
