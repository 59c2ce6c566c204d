/*
 * Sets up the state a run starts from and serves its warnings. AttachScript puts a script into the
 * assembly, and InitRuntimeState then copies that assembly into the state, so a script attached
 * later does not reach a state already filled.
 */
#include "runtime/core/runtime_state.h"

#include <functional>

#include "pc/cp437.h"

namespace rt {

void Warn(const RuntimeState& rt, uint32_t column, const std::string& what) {
  // A warnings object without a report function is allowed and tells nothing.
  if (rt.warnings != nullptr && rt.warnings->report != nullptr) {
    rt.warnings->report(rt.warnings->context, rt, column, what);
  }
}

std::string ShownText(std::span<const uint8_t> bytes) {
  std::string out;
  for (const uint8_t c : bytes) pc::AppendUtf8(out, pc::kCp437ToUnicode[c]);
  return out;
}

uint32_t ExpandedColumn(const RuntimeState& rt, const uint8_t* at) {
  // Text from anywhere (a frame's row buffer, say) may come here: std::less orders any two
  // pointers.
  const uint8_t* begin = rt.line.data();
  const uint8_t* end = begin + rt.line.size();
  if (at == nullptr || std::less<const uint8_t*>()(at, begin) ||
      !std::less<const uint8_t*>()(at, end)) {
    return 1;
  }
  // Columns count from 1: a pointer to rt.line[4] gives 5.
  return static_cast<uint32_t>(at - begin) + 1;
}

void AttachScript(ProgramAssembly& program, std::span<const uint8_t> image) {
  program.image = image;
  // The script begins behind the marker at the head of the image; positions stay offsets into the
  // whole image.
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
  rt.start_line = program.start_line;
  rt.vars.fill(0);
  // This must follow the clearing above, or the table's values would be lost.
  for (const InitialVariable& v : kInitialVariables) rt.var(v.letter) = v.value;
}

}  // namespace rt
