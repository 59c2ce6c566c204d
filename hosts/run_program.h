// The entry of every program of the project: the command line (read once), the emulated
// PC, the chosen host, the run, the exit status.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/host_options.h"
#include "hosts/web/web_export.h"
#include "pc/drive.h"
#include "pc/files_drive.h"
#include "runtime/core/runtime_state.h"

namespace hosts {

// Chooses the program to run once the command line is read. `words` are the program's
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
  const ProgramOptions* own = nullptr;  // its own options beside the host options
  // --web: the page template the program carries (nothing: it carries no player), whether
  // its page takes the whole drive, and the files a script opens by name.
  std::string_view (*web_page)() = nullptr;
  bool web_whole_drive = false;
  std::vector<PageScriptFile> (*script_files)(std::span<const uint8_t> image) = nullptr;
  // The files of the drive the program carries, which its page carries too; null: none.
  const std::vector<pc::DriveFile>* carried_files = nullptr;
  // Messages name the program by its file's name (a made program), not by its assembly's.
  bool named_by_file = false;
};

// The host folder that is drive C: when --drive names none, asked once the program is
// loaded; nothing (or an empty path) leaves it the current directory.
using DefaultDrive = std::function<std::string()>;

// Drive C: that the program carries with it (a program made by scriptrt --program), asked
// once the program is loaded: it stands in for the host folder unless --drive names one;
// nothing (or null) when the program carries none.
using CarriedDrive = std::function<std::unique_ptr<pc::Drive>()>;

// The command line, read.
struct CommandLine {
  const ProgramUsage* usage = nullptr;  // what ReadCommandLine was given
  std::string name;                     // the program's name in messages: argv[0]'s file name
  const char* argv0 = nullptr;
  HostOptions options;  // with the program's words
};

// Makes the standard descriptors safe, then reads argv once, the program's own options
// (`usage.own`) with the host options. Nothing when the program goes on; else the status
// to exit with, the work done: 0 after --help or --version (on standard output), 2 after
// a wrong option (said on standard error).
std::optional<int> ReadCommandLine(int argc, char** argv, const ProgramUsage& usage,
                                   CommandLine& line);

// Runs the program that `loader` makes of the words; returns the process exit status: the
// program's result code, 125 when the headless host stopped the run or a file of the run
// could not be written, 2 when the program or its PC cannot be made, 1 when a terminal is
// needed and there is none. A run ended by a signal ends the process by it.
int RunProgram(const CommandLine& line, const ProgramLoader& loader,
               const DefaultDrive& default_drive = {}, const CarriedDrive& carried = {});

// ReadCommandLine, then RunProgram.
int RunProgram(int argc, char** argv, const ProgramLoader& loader, const ProgramUsage& usage = {},
               const DefaultDrive& default_drive = {});

// The same for a program fixed at build time.
int RunProgram(int argc, char** argv, const rt::ProgramAssembly& program,
               const ProgramUsage& usage = {}, const DefaultDrive& default_drive = {});

}  // namespace hosts
