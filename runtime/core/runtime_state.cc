#include "runtime/core/runtime_state.h"

namespace rt {

void AttachScript(ProgramAssembly& program, std::span<const uint8_t> image) {
  program.image = image;
  program.services.script_start = static_cast<uint32_t>(kScriptMarkerSize);
  program.services.script_end = static_cast<uint32_t>(image.size());
}

namespace {

// Initial values of the script variables that do not start at 0.
struct InitialVariable {
  char letter;
  uint16_t value;
};
constexpr InitialVariable kInitialVariables[] = {
    {'B', 8}, {'C', 10}, {'D', 8}, {'F', 22}, {'H', 1}, {'I', 0x17}, {'J', 0x40},
};

}  // namespace

void InitRuntimeState(RuntimeState& rt, const ProgramAssembly& program, pc::Machine& machine) {
  rt.pc = &machine;
  rt.services = program.services;
  rt.commands = program.commands;
  rt.options = program.options;
  rt.image = program.image;
  rt.vars.fill(0);
  for (const InitialVariable& v : kInitialVariables) rt.var(v.letter) = v.value;
}

}  // namespace rt
