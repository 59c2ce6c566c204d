// The emulated PC a run gets, from the host options and the host process: its drive, the
// program's DOS path, the environment, the clock's start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/host_options.h"
#include "pc/machine.h"
#include "runtime/core/runtime_state.h"

namespace hosts {

// The program's full path as DOS stores it: the executable's place inside the drive if it
// lies there ("C:\BIN\STUDYMENU"), else "C:\" and its file name; upper-cased, with
// backslashes.
std::string DosProgramPath(const std::filesystem::path& executable,
                           const std::filesystem::path& drive_root);

// The host's local time now, as the PC's clock start.
ClockStart LocalClockStart();

// The program's file on the host: the DOS program file a runner loaded, else the running
// executable itself (`argv0` when /proc does not tell it).
std::filesystem::path ExecutableOf(const rt::ProgramAssembly& program, const char* argv0);

// The folder that is drive C:: --drive's, else `default_drive` (empty: the current
// directory).
std::string DriveOf(const HostOptions& options, const std::string& default_drive);

// Fills `config` for a run of `words` on the PC that `options` ask for; `executable` is
// the program's file on the host, `default_drive` drive C: when no --drive is given (empty:
// the current directory). The words, the environment and the program's path reach
// DOS in code page 437 (pc::Utf8ToCp437: '?' for what has no byte there). A --clock moment starts
// the clock under either host (it matters most headless, where it makes runs repeatable). False and
// `error` when the drive is no directory (naming --drive when it was given, else the folder),
// or when there is no drive but the current directory and it has been removed (with a drive,
// the run then starts in the drive's root).
bool MakeMachineConfig(const HostOptions& options, const std::vector<std::string>& words,
                       const std::filesystem::path& executable, pc::MachineConfig& config,
                       std::string& error, const std::string& default_drive = "");

}  // namespace hosts
