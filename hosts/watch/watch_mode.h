// Watch mode: a script runs in the terminal on a fresh emulated PC, and again from the start
// each time its file is saved, the terminal staying set up in between. Each run is a run
// as a plain one is (hosts/run_on_host.h: the trace, the warnings, the recording and the
// dump of each run, written at its end). A file that does not load (or has errors) shows
// what is wrong on the screen until the next save; a script that ends leaves its last
// screen with a note of its status on the bottom row. Ctrl-\ leaves, whatever happens in
// the folder. Between saves the process sleeps in one poll of the terminal, its signals and
// the file's way (inotify): nothing wakes it while the file stays as it is.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hosts/run_program.h"
#include "runtime/core/runtime_state.h"

namespace hosts {

struct WatchSetup {
  CommandLine line;                // the options of every run, the program's name
  std::string file;                // the script file
  std::vector<std::string> words;  // the script's command line
  std::string default_drive;       // drive C: when no --drive is given
  // Loads the file and assembles `program` around its script, which the loader keeps until
  // its next call. False with `problem` set (lines of "FILE:LINE:COL: what") when the file
  // does not load or must not run.
  std::function<bool(rt::ProgramAssembly& program, std::string& problem)> load;
};

// Runs until Ctrl-\ (status 0; 125 when the last run's dump or recording could not be
// written; 2 when the file could no longer be watched) or the terminal goes away (its
// status); 1 when there is no terminal, 2 when the file's folder cannot be watched or a
// file the runs are to write is one they read.
int RunWatch(const WatchSetup& setup);

}  // namespace hosts
