/*
 * Scans a script image for lines that begin with 'g' and lists, in script order, the file each one
 * names or the fact that its name is computed.
 */
#include "tools/check/script_files.h"

#include <algorithm>

#include "tools/check/check_lines.h"
#include "tools/check/check_model.h"

namespace check {

std::vector<ScriptFile> FilesOfScript(std::span<const uint8_t> image) {
  const Script script(image);
  std::vector<ScriptFile> files;
  for (size_t i = 0; i < script.size(); ++i) {
    const Text line = script.line(i);
    if (line.empty() || line[0] != 'g') continue;
    ScriptFile file;
    file.place.line = static_cast<uint32_t>(i + 1);
    file.place.column = 1;
    // An expansion anywhere in the line counts, leaving the name empty and the column at 1.
    if (HasExpansion(line)) {
      file.computed = true;
    } else {
      file.name = ViewerFileName(line);
      if (file.name.empty()) continue;
      // For "gAGOOD.TXT" the name is found at index 2, giving column 3.
      const auto at = std::search(line.begin(), line.end(), file.name.begin(), file.name.end());
      file.place.column = static_cast<uint32_t>(at - line.begin() + 1);
    }
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace check
