// scriptrt's program: the full assembly of the runtime, without a script; the runner
// attaches the one it loads (the assembly is made from programs/scriptrt/CMakeLists.txt).
#pragma once

#include "runtime/core/runtime_state.h"

rt::ProgramAssembly AssembleScriptrt();
