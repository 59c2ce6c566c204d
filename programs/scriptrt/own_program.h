// The start of a program made by scriptrt --program: the running executable carries a
// script behind its own image (runtime/core/native_program.h), and runs it as a program of
// its own, as studymenu runs its script: the host options, no script author's options,
// the words it was made with when it is given none, and the drive it carries (unless
// --drive names another), else the current directory.
#pragma once

#include <optional>

namespace scriptrt {

// Nothing when the running executable is scriptrt itself (it carries no script); else the
// exit status of the program's run, or 2 when what it carries is damaged or cut short (said
// on standard error).
std::optional<int> RunOwnProgram(int argc, char** argv);

}  // namespace scriptrt
