// The file viewer 'g': shows a text file in the current window and scrolls it by line,
// page and column until Esc or Enter, with an optional status text on the row above the
// window. Also the text layout it draws with, over a text held in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/core/runtime_state.h"

namespace rt {

// 'g' kViewerStartAt reads the first top line and column offset; any other sub-letter is
// followed by the file name at once. The options follow a '/', in either case.
inline constexpr uint8_t kViewerStartAt = 'B';
inline constexpr uint8_t kViewerSubLetters[] = {kViewerStartAt};
inline constexpr uint8_t kViewerOptionMark = '/';
inline constexpr uint8_t kViewerQuitAtOnce = 'Q';
inline constexpr uint8_t kViewerStatus = 'S';
inline constexpr uint8_t kViewerOptions[] = {kViewerQuitAtOnce, kViewerStatus};

// 'g' sub-letter ('B': first top line and column offset, 0-based), then the file name and
// the options /Q (draw the first page and leave) and /S (status text). Reads the file's
// first 65535 bytes; leaves the last page drawn in the window; ResultCode is unchanged. A
// missing name, a file that does not open or a read that fails after the open show
// nothing and leave screen and cursor as they were. Every block it takes is freed when it
// returns. Ends the program with "Out of memory - task abandoned" when DOS refuses one.
void FileViewerCommand(RuntimeState& rt);

namespace viewer {

// The viewer reads at most this many bytes of a file.
inline constexpr uint16_t kMaxFileBytes = 0xFFFF;
inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr int kRowBufferSize = 256;
// " Line:" 5 digits " Col:" 5 digits and a blank.
inline constexpr int kMaxStatusCells = 22;

// Lines of `text`: 1 plus its carriage returns, not counting one that is the last byte.
uint32_t CountLines(std::span<const uint8_t> text);

// Where line `line` (0-based) starts: behind that many carriage returns and a line feed
// right after the last of them; the text's size when the text has fewer lines.
uint32_t LineStart(std::span<const uint8_t> text, uint32_t line);

// Fills `row` (kRowBufferSize bytes) with blanks, then with the characters of one screen
// row from `pos`, the first `offset` of them skipped (up to a carriage return, the end of
// the text, or a full buffer). Returns where the next screen row begins: behind the line
// end, or within the line when the buffer filled up.
uint32_t FillRow(std::span<const uint8_t> text, uint32_t pos, uint32_t offset,
                 std::span<uint8_t> row);

// " Line:" top_line + 1, " Col:" column_offset + 1, and a blank.
std::string StatusText(uint32_t top_line, uint32_t column_offset);

}  // namespace viewer
}  // namespace rt
