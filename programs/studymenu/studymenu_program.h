// studymenu's program: the full assembly of the runtime joined to the embedded script made
// from studymenu.script.
#pragma once

#include "runtime/core/runtime_state.h"

rt::ProgramAssembly AssembleStudymenu();
