// diskintro: the disk-introduction screen. The smallest assembly of the runtime: the core,
// text, colours, the copy-only line expander, key input and pause; no parameter list, no
// banner fonts.
#include <cstddef>

#include "hosts/run_program.h"
#include "runtime/modules.h"

// The embedded script, made from diskintro.script at build time.
extern const unsigned char kDiskintroScript[];
extern const std::size_t kDiskintroScript_size;

namespace {

rt::ProgramAssembly AssembleDiskintro() {
  rt::ProgramAssembly program;
  program.name = "diskintro";
  rt::InstallCore(program);
  rt::InstallTextModule(program);
  rt::InstallColourModule(program);
  rt::InstallCopyExpander(program);
  rt::InstallKeyInput(program);
  rt::InstallPauseModule(program);
  program.options.build_param_list = false;
  program.options.font_mask = 0;
  rt::AttachScript(program, {kDiskintroScript, kDiskintroScript_size});
  return program;
}

}  // namespace

constexpr hosts::ProgramUsage kUsage = {
    "the introduction screen of the distribution disk", "",
    "It takes no words: its command line is ignored."};

int main(int argc, char** argv) {
  return hosts::RunProgram(argc, argv, AssembleDiskintro(), kUsage);
}
