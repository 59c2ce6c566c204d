/*
 * Finds a program's help texts by a linear search of a fixed table, with one general entry for
 * names the table lacks.
 */
#include "hosts/program_usage.h"

namespace hosts {

namespace {

struct ProgramUsageEntry {
  std::string_view name;
  ProgramUsage usage;
};

// The views point at string literals, so the copies handed out stay valid for the whole run.
constexpr ProgramUsageEntry kPrograms[] = {
    {"studymenu",
     {"a menu of ten text studies, with a title sequence", "[LABEL]",
      "LABEL is where to start: M the menu, 1 to 10 that study, 0 the closing screen;\n"
      "without one (or with one that names no label) the title sequence plays."}},
    {"diskintro",
     {"the introduction screen of the distribution disk", "",
      "It takes no words: its command line is ignored."}},
    {"scriptrt",
     {"runs a script source file with every module of the runtime", "FILE [WORDS...]",
      "FILE is the script source; the WORDS are the script's command line."}},
};

constexpr ProgramUsage kGeneralUsage = {"a script-driven presentation for the PC text screen",
                                        "[WORDS...]", "The WORDS are the program's command line."};

}  // namespace

ProgramUsage UsageOf(std::string_view name) {
  for (const ProgramUsageEntry& entry : kPrograms) {
    // The match is exact and case-sensitive: "studymenu" finds its entry, "StudyMenu" or a name
    // with a path gets the general text.
    if (entry.name == name) return entry.usage;
  }
  return kGeneralUsage;
}

}  // namespace hosts
