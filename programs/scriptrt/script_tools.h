// The general runner's load of a script file (a source, or a DOS program file with its
// script), and its tools for script authors on that file: --check, --extract, --watch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "hosts/run_program.h"
#include "programs/scriptrt/author_options.h"
#include "runtime/core/native_program.h"
#include "runtime/core/runtime_state.h"

namespace scriptrt {

inline constexpr int kStatusClean = 0;
inline constexpr int kStatusFindings = 1;
inline constexpr int kStatusNotLoaded = 2;

// A script file loaded: its image, and the program made around it, which refers to the
// image (so the two stay together, and in place, for as long as the program runs).
struct LoadedScript {
  std::vector<uint8_t> image;
  rt::ProgramAssembly program;
  rt::NativeProgram native;  // all a program made by --program carries, when it is one
  bool is_native = false;
};

// Loads `file` into `loaded`: the full assembly with its script, the program file as the
// program (%0) when it is a DOS program file, the start behind the label `from` when one is
// given. With `check_drive`, the checker's errors (for a run with that drive C:) refuse it
// too, as lines of "FILE:LINE:COL: error: what". False with `error` set when it does not
// load or is refused.
bool LoadScriptProgram(const std::string& file, const std::string& from,
                       const std::filesystem::path* check_drive, LoadedScript& loaded,
                       std::string& error);

// The folder that holds `file`: drive C: of a run of it when no --drive is given.
std::string FolderOf(const std::string& file);

// The files the script opens by name, for --web.
std::vector<hosts::PageScriptFile> PageScriptFiles(std::span<const uint8_t> image);

// --check FILE: the findings on standard error, or with --format json one JSON object a line
// on standard output; 0 without errors (and, with --strict, without warnings), 1 otherwise,
// 2 when FILE does not load or the findings cannot be written.
int CheckCommand(const hosts::HostOptions& options, const AuthorOptions& author);

// --extract FILE: the script as a source on standard output; 2 when FILE does not load.
int ExtractCommand(const hosts::HostOptions& options);

// --watch FILE [words]: the file run in the terminal, again on every save.
int WatchCommand(const hosts::CommandLine& line, const AuthorOptions& author);

// --from LABEL: the position of the line after the label line that a jump to `label` finds
// in `image`; false with `error` set when there is none.
bool StartLine(std::span<const uint8_t> image, const std::string& file, const std::string& label,
               uint32_t& start, std::string& error);

}  // namespace scriptrt
