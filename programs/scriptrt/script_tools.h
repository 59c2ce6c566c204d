// The general runner's tools for script authors: --check and --extract on a script file
// (a source, or a DOS program file with its script).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "hosts/host_options.h"

namespace scriptrt {

inline constexpr int kStatusClean = 0;
inline constexpr int kStatusFindings = 1;
inline constexpr int kStatusNotLoaded = 2;

// --check FILE: the findings on standard error, or with --format json one JSON object a line
// on standard output; 0 without errors (and, with --strict, without warnings), 1 otherwise,
// 2 when FILE does not load.
int CheckCommand(const hosts::HostOptions& options);

// --extract FILE: the script as a source on standard output; 2 when FILE does not load.
int ExtractCommand(const hosts::HostOptions& options);

// --watch FILE [words]: the file run in the terminal, again on every save.
int WatchCommand(const hosts::HostOptions& options, const char* argv0);

// --from LABEL: the position of the line after the label line that a jump to `label` finds
// in `image`; false with `error` set when there is none.
bool StartLine(std::span<const uint8_t> image, const std::string& file, const std::string& label,
               uint32_t& start, std::string& error);

}  // namespace scriptrt
