/*
 * Fills one ProgramAssembly by running the module installers in turn, then switches on its
 * parameter list.
 */
#include "runtime/core/modules.h"

namespace rt {

namespace {
// Font n has bit n - 1: binary 1101 leaves out font 2.
constexpr uint8_t kFullFontMask = 0x0D;  // base fonts 1, 3 and 4
}  // namespace

void InstallFullModuleSet(ProgramAssembly& p) {
  InstallCore(p);
  InstallBranchModule(p);
  InstallTextModule(p);
  InstallColourModule(p);
  InstallFullExpander(p);
  InstallKeyInput(p);
  InstallPauseModule(p);
  InstallMenuModule(p);
  InstallViewerModule(p);
  InstallWindowModule(p);
  InstallFrameModule(p);
  InstallBannerModule(p);
  InstallBannerFonts(p, kFullFontMask);
  p.options.build_param_list = true;
}

}  // namespace rt
