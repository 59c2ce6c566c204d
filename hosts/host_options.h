// The host options every program takes, before its own command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hosts {

struct HostOptions {
  bool headless = false;
  std::string keys;                   // --keys SCRIPT
  std::string dump_file;              // --dump FILE
  std::optional<std::string> clock;   // --clock YYYY-MM-DDTHH:MM:SS
  bool mono = false;
  bool no_mouse = false;
  unsigned memory_kb = 640;
  std::string drive;                  // --drive DIR; empty: the current directory
  bool trace = false;
  bool blink = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> words;     // the program's own command line
};

// Parses argv[1..]. Options come first; the first word that is not one, or everything
// after "--", is the program's command line. False and `error` set for a wrong option.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);

// The usage text for --help.
std::string HostOptionsHelp(const std::string& program, const std::string& words_synopsis);

}  // namespace hosts
