// The files a run is to write (--dump, --record, the dump: tokens of a headless timeline,
// the page of --web), checked once before it starts: none may be what the run reads, and
// no two options may name one file. Files are compared by device and inode where they
// exist, by their resolved path where they do not yet; "-" is standard output.
#pragma once

#include <string>

#include "hosts/host_options.h"

namespace hosts {

// What a run reads, which none of its output files may replace.
struct RunInputs {
  std::string script_file;   // the script source or program file; empty: built in
  std::string program_file;  // the program (a DOS program file, or the running executable)
  std::string drive;         // the folder that is drive C:
};

// False and `error` (one line naming the option and its file) when a target of `options`
//  - is the script file or the program file;
//  - is an existing file inside the drive that is not already a dump, picture, page or
//    recording (an earlier run's output is replaced as usual; a new file is made freely);
//  - is named by another of the options too (--dump, --record, and the dump: tokens taken
//    together: the tokens may repeat a file, each writing the screen at its moment);
//  - is "-" for --record in a terminal run whose standard output is the terminal drawn on.
bool CheckOutputTargets(const HostOptions& options, const RunInputs& inputs, std::string& error);

// True when a target of `options` is standard output: the PC's own standard output then
// stays on the screen rather than mixing with the file.
bool TakesStandardOutput(const HostOptions& options);

}  // namespace hosts
