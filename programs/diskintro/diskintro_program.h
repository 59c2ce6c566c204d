// diskintro's program: the smallest assembly of the runtime joined to the embedded script
// made from diskintro.script. Its modules are declared in programs/diskintro/CMakeLists.txt,
// which makes this function.
#pragma once

#include "runtime/core/runtime_state.h"

rt::ProgramAssembly AssembleDiskintro();
