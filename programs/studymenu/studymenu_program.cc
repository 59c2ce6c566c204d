// studymenu: the title sequence, the menu of ten studies, the study viewer and the closing
// screen. The full assembly of the runtime: every module, the full line expander with the
// environment copy, the parameter list, and banner fonts 1, 3 and 4.
//
// studymenu.script holds exactly the program's 126 lines and the end line, so it carries
// no comment lines; what it leaves unsaid is said here. The two exit labels ":12" and ":11"
// each have a "BA0" line of their own. The author, the publisher, their telephone numbers
// (fictional 555 numbers) and addresses are invented for this program. The study files
// ORVELIN.QZ1 to ORVELIN.QZA are in studies/, where the program is meant to be started.
#include <cstddef>

#include "programs/studymenu/studymenu_program.h"
#include "runtime/core/modules.h"

// The embedded script, made from studymenu.script at build time.
extern const unsigned char kStudymenuScript[];
extern const std::size_t kStudymenuScript_size;

rt::ProgramAssembly AssembleStudymenu() {
  rt::ProgramAssembly program;
  program.name = "studymenu";
  rt::InstallFullModuleSet(program);
  rt::AttachScript(program, {kStudymenuScript, kStudymenuScript_size});
  return program;
}
