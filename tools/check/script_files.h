// The files a script opens: the viewer lines' files. A literal name is known without a
// run; a name that comes from a '%' form is known only to the run.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tools/check/script_check.h"

namespace check {

struct ScriptFile {
  std::string name;       // the DOS name as the line gives it (empty when computed)
  bool computed = false;  // the name comes from an expansion
  Finding place;          // its line and column (severity and text unset)
};

// Every viewer line of the script `image`, in order.
std::vector<ScriptFile> FilesOfScript(std::span<const uint8_t> image);

}  // namespace check
