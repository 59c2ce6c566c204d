#include "runtime/core/run.h"

#include <utility>

#include "pc/cp437.h"
#include "pc/keyboard.h"
#include "runtime/core/interpreter.h"

namespace rt {

namespace {

// ", stopped at line 12: BAloop": the line that was running, its expanded text as code page
// 437 glyphs.
std::string LineRunning(const RuntimeState& rt) {
  return ", stopped at line " + std::to_string(LineNumberAt(rt, rt.running_line)) + ": " +
         ExpandedLineText(rt);
}

// " (the flush at line 3, AA0, threw away the keys typed ahead: Enter x)", when one did.
std::string KeysFlushed(const RuntimeState& rt) {
  const RuntimeState::KeyFlush& flush = rt.last_flush;
  if (flush.line_number == 0) return "";
  std::string keys;
  for (const uint16_t key : flush.keys) keys += (keys.empty() ? "" : " ") + pc::KeyName(key);
  return " (the flush at line " + std::to_string(flush.line_number) + ", " + flush.text +
         ", threw away the keys typed ahead: " + keys + ")";
}

std::string StopMessage(const RuntimeState& rt, const pc::HostStop& stop) {
  if (stop.at_line) return stop.message + LineRunning(rt);
  if (stop.awaiting_key) return stop.message + KeysFlushed(rt);
  return stop.message;
}

}  // namespace

RunEnd RunProtected(RuntimeState& rt, void (*body)(RuntimeState&)) {
  try {
    body(rt);
  } catch (const pc::ProgramEnded& ended) {
    return {ended.code, ""};
  } catch (const pc::HostStop& stop) {
    return {stop.status, StopMessage(rt, stop), true};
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
