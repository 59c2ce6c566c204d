// The modules a program is assembled from. Each Install function fills the CommandTable
// slots and ServiceVectors entries of its module. A program's modules are declared once,
// in its CMakeLists.txt (cmake/program_assembly.cmake), which generates the calls and links
// exactly those libraries, so the program contains nothing else.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_state.h"

namespace rt {

// runtime/core
void InstallCore(ProgramAssembly& p);          // '0' ':' 'C' 'O' '_' 'n', 'Q', '@', 'W', '>'
void InstallBranchModule(ProgramAssembly& p);  // 'B'

// runtime/values
void InstallTextModule(ProgramAssembly& p);    // 'N', WriteText, ReadTextArgument, LineCodeTable
void InstallColourModule(ProgramAssembly& p);  // '='
void InstallCopyExpander(ProgramAssembly& p);  // lines copied unchanged
void InstallFullExpander(ProgramAssembly& p);  // '%' forms, and the environment copy hook

// runtime/input
void InstallKeyInput(ProgramAssembly& p);      // WaitForKey
void InstallPauseModule(ProgramAssembly& p);   // 'A'
void InstallMenuModule(ProgramAssembly& p);    // 'K'
void InstallViewerModule(ProgramAssembly& p);  // 'g'

// runtime/drawing
void InstallWindowModule(ProgramAssembly& p);  // '`'
void InstallFrameModule(ProgramAssembly& p);   // '5'
void InstallBannerModule(ProgramAssembly& p);  // '2', '4'
// Banner fonts: the blocks of the base fonts whose bits are set in `mask` (1, 3 and 4
// exist), and FontMask.
void InstallBannerFonts(ProgramAssembly& p, uint8_t mask);

// Every module, the full expander with the environment copy, the parameter list and banner
// fonts 1, 3 and 4: the set of studymenu and of the general runner (library rt_full_set,
// declared and made in runtime/core/CMakeLists.txt).
void InstallFullModuleSet(ProgramAssembly& p);

}  // namespace rt
