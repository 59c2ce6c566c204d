// The commands of the core: quit, no operation, write line; and the core's assembly.
#include "runtime/core/core.h"
#include "runtime/core/cursor_commands.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"

namespace rt {

namespace {

void QuitCommand(RuntimeState& rt) { ExitProgram(rt); }

void NoOperation(RuntimeState&) {}

// '@': the bytes behind the letter through DOS function 02h, up to a byte of 0, 1 or 2,
// then CR LF.
void WriteLineCommand(RuntimeState& rt) {
  for (uint32_t p = 1; p < rt.line.size(); ++p) {
    const uint8_t c = rt.line[p];
    if (c <= 2) break;
    platform::WriteChar(*rt.pc, c);
  }
  platform::WriteChar(*rt.pc, '\r');
  platform::WriteChar(*rt.pc, '\n');
}

}  // namespace

void InstallCore(ProgramAssembly& p) {
  for (uint8_t letter : {'0', ':', 'C', 'O', '_', 'n'}) p.commands.Set(letter, NoOperation);
  p.commands.Set('Q', QuitCommand);
  p.commands.Set('@', WriteLineCommand);
  p.commands.Set('W', BreakModeCommand);
  p.commands.Set('>', CursorCommand);
}

}  // namespace rt
