// scriptrt --program OUT FILE [WORDS...]: an author's own program in one file. OUT is a copy
// of the running scriptrt's executable (only the executable: a program made by a made
// program carries no script of the first) with FILE's script, the WORDS it runs with when
// given none, and with --with DIR the files of DIR as its drive C:, joined to its end
// (runtime/core/native_program.h). Run, OUT starts as a program of its own, as studymenu
// does: the host options, its script, its drive.
#pragma once

#include <string>
#include <vector>

namespace scriptrt {

struct ProgramRequest {
  std::string out;                 // OUT
  std::vector<std::string> words;  // FILE and the program's default words
  std::string with;                // --with DIR: the folder carried as drive C:
  std::string executable;          // the running scriptrt
};

// The most the files of a carried drive may come to.
inline constexpr size_t kMaxCarriedBytes = size_t{32} << 20;

// Makes OUT; the exit status: 0 written, 2 when nothing was written: FILE missing or not
// loading (said as --check says it), an error the checker finds in it (its findings said as
// --check says them), a --with folder that cannot be carried, OUT one of the files it reads
// (the running scriptrt, FILE, a file of the carried folder) or a file that cannot be
// written. OUT is complete or untouched.
int MakeProgramCommand(const ProgramRequest& request);

}  // namespace scriptrt
