// The checks of literal positions and sizes against the page and the window a line draws in.
#pragma once

#include "tools/check/check_flow.h"
#include "tools/check/check_model.h"

namespace check {

// `windows` are the windows open before the line; when they are not known, only the page
// is checked.
void CheckPlaces(const Script& script, size_t index, const WindowState& windows,
                 const CheckSetting& setting, Findings& findings);

}  // namespace check
