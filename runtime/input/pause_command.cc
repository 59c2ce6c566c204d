#include "runtime/input/pause_command.h"

#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/core/interpreter.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"

namespace rt {

namespace {

// The keys thrown away are kept with the line, for the message of a run that then waits
// for a key in vain.
void DiscardKeys(RuntimeState& rt) {
  std::vector<uint16_t> keys;
  while (platform::PeekKey(*rt.pc)) {
    keys.push_back(platform::ReadKey(*rt.pc));
    rt.var('G') = static_cast<uint8_t>(keys.back() >> 8);
  }
  if (keys.empty()) return;
  rt.last_flush.line_number = LineNumberAt(rt, rt.running_line);
  rt.last_flush.text = ExpandedLineText(rt);
  rt.last_flush.keys = std::move(keys);
}

void PauseCommand(RuntimeState& rt) {
  const uint8_t option = ReadSubLetter(rt);
  const Argument seconds = ReadArgument(rt, rt.key_timeout, 0);
  if (!seconds.given) {
    rt.key_timeout = 0;
  } else if ((seconds.value & 0xFF) == 0) {
    // 256 also ends up here, since 256 & 0xFF is 0; this branch leaves variable A and key_timeout
    // unchanged.
    DiscardKeys(rt);
    return;
  } else {
    rt.key_timeout = static_cast<uint8_t>(seconds.value);
  }
  const KeyResult key = rt.services.key_input(rt);
  rt.var('A') = static_cast<uint8_t>(key.code >> 8);
  if (option == kPauseCharacter) rt.var('A') = UpperCase(static_cast<uint8_t>(key.code));
}

}  // namespace

void InstallPauseModule(ProgramAssembly& p) { p.commands.Set('A', PauseCommand); }

}  // namespace rt
