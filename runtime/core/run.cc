/*
 * Ties the emulated PC to the runtime state for one run and turns the exceptions that end it into
 * a RunEnd.
 */
#include "runtime/core/run.h"

#include <utility>

#include "pc/cp437.h"
#include "runtime/core/interpreter.h"

namespace rt {

namespace {

// ", stopped at line 12: BAloop": the line that was running, its expanded text as code page
// 437 glyphs.
std::string LineRunning(const RuntimeState& rt) {
  std::string text =
      ", stopped at line " + std::to_string(LineNumberAt(rt, rt.running_line)) + ": ";
  // The line buffer is zero behind its text, so the first NUL ends what is shown.
  for (const uint8_t byte : rt.line) {
    if (byte == 0) break;
    pc::AppendUtf8(text, pc::kCp437ToUnicode[byte]);
  }
  return text;
}

}  // namespace

RunEnd RunProtected(RuntimeState& rt, void (*body)(RuntimeState&)) {
  try {
    body(rt);
  } catch (const pc::ProgramEnded& ended) {
    return {ended.code, ""};
  } catch (const pc::HostStop& stop) {
    // Only a stop marked `at_line` gets the script line added to its message.
    return {stop.status, stop.at_line ? stop.message + LineRunning(rt) : stop.message, true};
  }
  return {};
}

ProgramRun::ProgramRun(const ProgramAssembly& program, pc::MachineConfig config, pc::Host& host)
    : machine_(std::move(config), host) {
  // The state is filled here, not in the initialiser list, because it needs the machine, which is
  // constructed after it.
  InitRuntimeState(state_, program, machine_);
}

RunEnd ProgramRun::Run() { return RunProtected(state_, RunInterpreter); }

}  // namespace rt
