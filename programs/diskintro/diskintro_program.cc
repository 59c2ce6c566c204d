/*
 * Builds a program that carries its own script: the core and five chosen modules are installed,
 * two options are switched off, and the embedded script is attached last.
 */
#include <cstddef>

#include "programs/diskintro/diskintro_program.h"
#include "runtime/core/modules.h"

// The embedded script, made from diskintro.script at build time.
extern const unsigned char kDiskintroScript[];
extern const std::size_t kDiskintroScript_size;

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
  // The size is passed along because the array is declared without a bound.
  rt::AttachScript(program, {kDiskintroScript, kDiskintroScript_size});
  return program;
}
