// Watch mode: a script runs in the terminal on a fresh emulated PC, and again from the start
// each time its file is saved, the terminal staying set up in between. A file that does not
// load (or has errors) shows what is wrong on the screen until the next save; a script that
// ends leaves its last screen with a note of its status on the bottom row. Ctrl-\ leaves.
// Between saves the process sleeps in one poll of the terminal, its signals and the file's
// folder (inotify): nothing wakes it while the file stays as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hosts/host_options.h"
#include "runtime/core/runtime_state.h"

namespace hosts {

struct WatchSetup {
  HostOptions options;             // the host options of every run
  std::string file;                // the script file
  std::vector<std::string> words;  // the script's command line
  std::filesystem::path executable;
  // Loads the file into `image` and assembles `program` around it. False with `problem` set
  // (lines of "FILE:LINE:COL: what") when the file does not load or must not run.
  std::function<bool(std::vector<uint8_t>& image, rt::ProgramAssembly& program,
                     std::string& problem)>
      load;
};

// Runs until Ctrl-\ (status 0) or the terminal goes away (its status); 1 when there is no
// terminal, 2 when the file's folder cannot be watched.
int RunWatch(const WatchSetup& setup);

}  // namespace hosts
