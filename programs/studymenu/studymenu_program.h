// studymenu's program: the title sequence, the menu of ten studies, the study viewer and
// the closing screen: the full module set joined to the embedded script made from
// studymenu.script (programs/studymenu/CMakeLists.txt makes this function).
//
// studymenu.script holds exactly the program's 126 lines and the end line, so it carries
// no comment lines; what it leaves unsaid is said here. The two exit labels ":12" and ":11"
// each have a "BA0" line of their own. The author, the publisher, their telephone numbers
// (fictional 555 numbers) and addresses are invented for this program. The study files
// ORVELIN.QZ1 to ORVELIN.QZA are in studies/, where the program is meant to be started.
#pragma once

#include "runtime/core/runtime_state.h"

rt::ProgramAssembly AssembleStudymenu();
