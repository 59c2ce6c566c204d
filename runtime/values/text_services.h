// The text module's own services. InstallTextModule puts them into the ServiceVectors;
// every other module reaches them only through those entries (text_writer,
// text_argument_reader), never by these names.
#pragma once

#include "runtime/core/runtime_state.h"

namespace rt {

// WriteText: draws the text at TextSource at DrawRow and variable C of the current window
// (FFh centres it, and variable C takes the column used), cut at the window's right edge;
// a row at or below the window draws nothing. Sets variables D and E. Never writes outside
// the text page.
void WriteText(RuntimeState& rt);

// The text command's warnings about its position, told at the 1-based column of the row or
// column argument in the expanded line: a row at or below the window, a column at or past
// its right edge (the text then draws nothing).
void WarnRowBelow(const RuntimeState& rt, uint32_t column);
void WarnColumnPast(const RuntimeState& rt, uint32_t column);

// ReadTextArgument: prepares the text at ArgCursor in place in the expanded line (quotes
// and text functions; the text only shrinks) and leaves ArgCursor at its start, the text
// NUL-terminated. Never reads or writes past the expanded line.
void ReadTextArgument(RuntimeState& rt);

}  // namespace rt
