// The checks of one line on its own: its command letter and sub-letter, branch targets,
// '%' forms, quotes and tokens, its length, banner fonts, viewer files, twice-defined labels.
#pragma once

#include "tools/check/check_model.h"

namespace check {

// The file name of a viewer line, as the viewer takes it.
std::string ViewerFileName(Text line);

void CheckLine(const Script& script, size_t index, const CheckSetting& setting, Findings& findings);

}  // namespace check
