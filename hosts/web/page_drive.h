// Drive C: of a web page: the files the page carries, read only, held in memory.
// Directories are those the files' paths name; names match as DOS matches them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hosts/web/page_data.h"
#include "pc/drive.h"

namespace hosts {

// The drive of `files`, with `current_directory` ('/' between components) as its current
// directory when the files name it, else the root. The drive keeps what it is given.
std::unique_ptr<pc::Drive> MakePageDrive(std::vector<PageFile> files,
                                         const std::string& current_directory);

}  // namespace hosts
