// The modules a program is assembled from. Each Install function fills the CommandTable
// slots and ServiceVectors entries of its module. A program's modules are declared once,
// in its CMakeLists.txt (cmake/program_assembly.cmake), which generates the calls and links
// exactly those libraries, so the program contains nothing else. The Install functions are
// never inlined, so that each module keeps one symbol even after link-time optimisation, by
// which the module-set test sees what a program holds.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_state.h"

namespace rt {

// runtime/core
[[gnu::noinline]] void InstallCore(
    ProgramAssembly& p);  // '0' ':' 'C' 'O' '_' 'n', 'Q', '@', 'W', '>'
[[gnu::noinline]] void InstallBranchModule(ProgramAssembly& p);  // 'B'

// runtime/values
[[gnu::noinline]] void InstallTextModule(
    ProgramAssembly& p);  // 'N', WriteText, ReadTextArgument, LineCodeTable
[[gnu::noinline]] void InstallColourModule(ProgramAssembly& p);  // '='
[[gnu::noinline]] void InstallCopyExpander(ProgramAssembly& p);  // lines copied unchanged
[[gnu::noinline]] void InstallFullExpander(
    ProgramAssembly& p);  // '%' forms, and the environment copy hook

// runtime/input
[[gnu::noinline]] void InstallKeyInput(ProgramAssembly& p);      // WaitForKey
[[gnu::noinline]] void InstallPauseModule(ProgramAssembly& p);   // 'A'
[[gnu::noinline]] void InstallMenuModule(ProgramAssembly& p);    // 'K'
[[gnu::noinline]] void InstallViewerModule(ProgramAssembly& p);  // 'g'

// runtime/drawing
[[gnu::noinline]] void InstallWindowModule(ProgramAssembly& p);  // '`'
[[gnu::noinline]] void InstallFrameModule(ProgramAssembly& p);   // '5'
[[gnu::noinline]] void InstallBannerModule(ProgramAssembly& p);  // '2', '4'
// Banner fonts: the blocks of the base fonts whose bits are set in `mask` (1, 3 and 4
// exist), and FontMask.
[[gnu::noinline]] void InstallBannerFonts(ProgramAssembly& p, uint8_t mask);

// Every module, the full expander with the environment copy, the parameter list and banner
// fonts 1, 3 and 4: the set of studymenu and of the general runner (library rt_full_set,
// declared and made in runtime/core/CMakeLists.txt).
[[gnu::noinline]] void InstallFullModuleSet(ProgramAssembly& p);

}  // namespace rt
