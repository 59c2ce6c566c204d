// The emulated PC a run gets, from the host options and the host process: its drive, the
// program's DOS path, the environment, the clock's start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/host_options.h"
#include "pc/machine.h"

namespace hosts {

// The program's full path as DOS stores it: the executable's place inside the drive if it
// lies there ("C:\BIN\STUDYMENU"), else "C:\" and its file name; upper-cased, with
// backslashes.
std::string DosProgramPath(const std::filesystem::path& executable,
                           const std::filesystem::path& drive_root);

// The host's local time now, as the PC's clock start.
ClockStart LocalClockStart();

// Fills `config` for a run of `words` on the PC that `options` ask for; `executable` is
// the program's file on the host. The words, the environment and the program's path reach
// DOS in code page 437 (pc::Utf8ToCp437: '?' for what has no byte there). A --clock moment starts
// the clock under either host (it matters most headless, where it makes runs repeatable). False and
// `error` when --drive names no directory, or when no --drive is given and the current directory
// has been removed (with one given, the run then starts in the drive's root).
bool MakeMachineConfig(const HostOptions& options, const std::vector<std::string>& words,
                       const std::filesystem::path& executable, pc::MachineConfig& config,
                       std::string& error);

}  // namespace hosts
