// The full line expander: copies a stored script line into the expanded line, replacing its
// '%' forms by command-line words, numeric variables, system values and environment values.
#pragma once

#include <string_view>

#include "runtime/core/runtime_state.h"

namespace rt {

// The characters c of the system-value forms "%?c%" (any other makes "?c" an environment
// name): @ the result code, A the current drive, B its directory, C the program's drive, D
// its directory, E its file name, F the date, G the drive list, I and J nothing.
inline constexpr std::string_view kSystemValueLetters = "@ABCDEFGIJ";

// ExpandLine: the stored line at CurrentLine, expanded, into `rt.line`, NUL-terminated.
// Never fails. The expanded line holds at most 255 characters: whatever would go beyond
// is dropped. A form cut off by the end of the line ('%' as the last character, "%%" at the
// end, a name with no closing '%') gives nothing, and nothing past the line's NUL is read.
void ExpandLine(RuntimeState& rt);

}  // namespace rt
