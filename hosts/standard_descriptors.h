// The process's standard descriptors, made safe before anything else opens a file.
#pragma once

namespace hosts {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Without this the next
// file opened (the terminal, a dump, a file of the drive) would take that number, and
// output meant for a closed standard output or error would land in it: DOS output written
// raw to the terminal, trace lines in a dump. A closed descriptor thus behaves as one
// redirected to /dev/null. Nothing happens when /dev/null cannot be opened.
void OpenClosedStandardDescriptors();

}  // namespace hosts
