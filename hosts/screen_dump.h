// Screen dumps: the active text page as UTF-8 text, for tests and tools.
//
//   screen mode=3 page=0 cursor=5,0 shape=6-7 border=0      (or shape=hidden)
//   25 rows of 80 characters, each cell's byte as its code page 437 glyph
//   (an empty line)
//   25 rows of 160 upper-case hex digits, each cell's attribute byte
//
// Bytes 00h and FFh show as blanks (U+0020): pc::TextOfCharacter.
#pragma once

#include <string>

#include "hosts/screen_snapshot.h"
#include "pc/machine.h"

namespace hosts {

// The dump of `screen`, and of what `m` shows now.
std::string FormatDump(const ScreenSnapshot& screen);
std::string FormatDump(const pc::Machine& m);

// Writes FormatDump(m) to `path` as an output file (output_file.h: never waits to open).
// False and `error` ("cannot write dump FILE: reason") when it cannot be written.
bool WriteDump(const pc::Machine& m, const std::string& path, std::string& error);

// Writes `bytes` (a dump in any of its formats) to `path`, with WriteDump's errors.
bool WriteDumpBytes(const std::string& path, const std::string& bytes, std::string& error);

// Reads the text of a dump into `dump`; the characters the dump blanks (00h, FFh) come
// back as 20h, and a hidden cursor keeps ScreenSnapshot's shape. False and `error` naming
// the line when it is not one.
bool ParseDump(const std::string& text, ScreenSnapshot& dump, std::string& error);

}  // namespace hosts
