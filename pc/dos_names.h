// DOS file names: "[C:][\]NAME\NAME...", `\` or `/` between names, case kept (the drive
// matches without case), relative to the current directory, "." ignored and ".." going up
// but never past the root.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/drive.h"

namespace pc {

// The components from the root of drive C: that `name` stands for, into `out`. Fails with
// kPathNotFound for another drive letter and kFileNotFound for an empty name or one with
// wildcards.
DosError ResolveDosName(std::string_view name, const std::vector<std::string>& cwd,
                        std::vector<std::string>& out);

// ASCII upper case, as DOS folds names; other bytes stay.
std::string UpperDos(std::string_view text);

}  // namespace pc
