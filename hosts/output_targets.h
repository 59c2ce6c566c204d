// The files a run is to write (each --dump and --record, the index or PDF of --screens, the
// dump: tokens of a headless timeline, the page of --web), checked once before it starts:
// none may be what the run reads, and no two of them may name one file (only dump: tokens
// may repeat one). Files are compared by device and inode where they exist, by their
// resolved path where they do not yet; "-" is standard output.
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
//  - is named by another target too (--dump, --record, --screens and the dump: tokens taken
//    together; only the tokens may repeat a file, each writing the screen at its moment);
//  - is "-" for --record in a terminal run whose standard output is the terminal drawn on.
bool CheckOutputTargets(const HostOptions& options, const RunInputs& inputs, std::string& error);

// The same checks for one file that a command writes rather than a run (the program of
// `scriptrt --program`): false and `error` ("LABEL: why") when it is one of `inputs`.
bool CheckOutputTarget(const std::string& label, const std::string& path, const RunInputs& inputs,
                       std::string& error);

// True when `a` and `b` name one existing file (by device and inode).
bool SameExistingFile(const std::string& a, const std::string& b);

// True when a target of `options` is standard output: the PC's own standard output then
// stays on the screen rather than mixing with the file.
bool TakesStandardOutput(const HostOptions& options);

}  // namespace hosts
