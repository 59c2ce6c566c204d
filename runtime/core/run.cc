#include "runtime/core/run.h"

#include <utility>

#include "runtime/core/interpreter.h"

namespace rt {

RunEnd RunProtected(RuntimeState& rt, void (*body)(RuntimeState&)) {
  try {
    body(rt);
  } catch (const pc::ProgramEnded& ended) {
    return {ended.code, ""};
  } catch (const pc::HostStop& stop) {
    return {stop.status, stop.message};
  }
  return {};
}

ProgramRun::ProgramRun(const ProgramAssembly& program, pc::MachineConfig config, pc::Host& host)
    : machine_(std::move(config), host) {
  InitRuntimeState(state_, program, machine_);
}

RunEnd ProgramRun::Run() { return RunProtected(state_, RunInterpreter); }

}  // namespace rt
