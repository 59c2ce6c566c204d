// What each program of the project is and which words it takes, for --help.
#pragma once

#include <string_view>

namespace hosts {

struct ProgramUsage {
  std::string_view summary;     // one line on what the program does
  std::string_view synopsis;    // its own command line in short ("[LABEL]")
  std::string_view words_help;  // what those words mean
};

// The usage of the program called `name`; a general one for a name the project lacks.
ProgramUsage UsageOf(std::string_view name);

}  // namespace hosts
