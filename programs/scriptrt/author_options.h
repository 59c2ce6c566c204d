// scriptrt's own options, the script author's: they take the FILE that follows and do
// something else with it than a plain run (check it, write it out, watch it), or start the
// run elsewhere. Read in the same pass as the host options (hosts/host_options.h).
#pragma once

#include <cstdint>
#include <string>

#include "hosts/host_options.h"

namespace scriptrt {

// --format: how --check writes its findings.
enum class CheckFormat : uint8_t { kGnu, kJson };

struct AuthorOptions {
  bool check = false;   // --check
  bool strict = false;  // --strict: with --check, warnings fail too (alone, it checks)
  CheckFormat format = CheckFormat::kGnu;  // --format gnu|json: with --check (alone, it checks)
  bool extract = false;                    // --extract
  bool watch = false;                      // --watch
  std::string from;                        // --from LABEL: runs start behind the label
  std::string program;                     // --program OUT: FILE made into a program of its own
};

// The table of the options, each setting its field of `options`, which must outlive it.
hosts::ProgramOptions AuthorOptionTable(AuthorOptions& options);

}  // namespace scriptrt
