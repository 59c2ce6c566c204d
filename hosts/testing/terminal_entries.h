// For the terminal tests: the terminfo entries every terminal test runs under, and a test
// name made of an entry's name. Test support only.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace hosts {

inline constexpr const char* kTerminalEntries[] = {"xterm-256color", "xterm", "screen",
                                                   "tmux-256color", "linux"};

// "xterm-256color" becomes "xterm_256color": GoogleTest names take letters, digits, '_'.
inline std::string EntryTestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace hosts
