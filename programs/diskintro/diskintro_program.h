// diskintro's program: the smallest assembly of the runtime (the core, text, colours, the
// copy-only line expander, key input and pause; no parameter list, no banner fonts) joined
// to the embedded script made from diskintro.script.
#pragma once

#include "runtime/core/runtime_state.h"

rt::ProgramAssembly AssembleDiskintro();
