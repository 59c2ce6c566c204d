// The entry of every program of the project: host options, the emulated PC, the chosen
// host, the run, the exit status.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/web/web_export.h"
#include "runtime/core/runtime_state.h"

namespace hosts {

// Chooses the program to run once the host options are read. `words` are the program's
// own command-line words; a runner may take the first as its script file. Returns false
// with `error` set (a message naming the file and line) when the program cannot be made;
// the caller then exits with status 2.
using ProgramLoader = std::function<bool(std::vector<std::string>& words,
                                         rt::ProgramAssembly& program, std::string& error)>;

// What a program is and which words it takes, for --help.
struct ProgramUsage {
  std::string_view summary = "a script-driven presentation for the PC text screen";
  std::string_view synopsis = "[WORDS...]";  // its own command line in short
  std::string_view words_help = "The WORDS are the program's command line.";
  bool script_runner = false;  // takes the script author's options (--check and the rest)
  // --web: the page template the program carries (nothing: it carries no player), whether
  // its page takes the whole drive, and the files a script opens by name.
  std::string_view (*web_page)() = nullptr;
  bool web_whole_drive = false;
  std::vector<PageScriptFile> (*script_files)(std::span<const uint8_t> image) = nullptr;
};

// The host folder that is drive C: when --drive names none, asked once the program is
// loaded; nothing (or an empty path) leaves it the current directory.
using DefaultDrive = std::function<std::string()>;

// Runs a program; returns the process exit status: the program's result code, 125 when
// the headless host stopped the run or a dump could not be written, 2 for a wrong host
// option, 1 when a terminal is needed and there is none.
int RunProgram(int argc, char** argv, const ProgramLoader& loader, const ProgramUsage& usage = {},
               const DefaultDrive& default_drive = {});

// The same for a program fixed at build time.
int RunProgram(int argc, char** argv, const rt::ProgramAssembly& program,
               const ProgramUsage& usage = {}, const DefaultDrive& default_drive = {});

}  // namespace hosts
