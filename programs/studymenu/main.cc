// studymenu: the title sequence, the menu of ten studies, the study viewer and the closing
// screen (the program itself is declared in CMakeLists.txt and studymenu_program.h).
#include "hosts/run_program.h"
#include "programs/studymenu/studymenu_program.h"

constexpr hosts::ProgramUsage kUsage = {
    "a menu of ten text studies, with a title sequence", "[LABEL]",
    "LABEL is where to start: M the menu, 1 to 10 that study, 0 the closing screen;\n"
    "without one (or with one that names no label) the title sequence plays."};

int main(int argc, char** argv) {
  return hosts::RunProgram(argc, argv, AssembleStudymenu(), kUsage);
}
