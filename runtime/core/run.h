// A run of a program: the emulated PC and the runtime state in one object, and the one
// protected run of the interpreter, which turns the ways a run ends (the program's exit,
// a host's stop) into a result.
#pragma once

#include <string>

#include "pc/machine.h"
#include "runtime/core/runtime_state.h"

namespace rt {

// How a run ended.
struct RunEnd {
  int status = 0;       // the program's result code (0 to 255), or the status of a host's stop
  std::string message;  // the host's message when it stopped the run, else empty
  bool host_stop =
      false;  // the status is the host's (or the run could not go on), not the program's
};

// Calls `body` on `rt`. The end of the program (pc::ProgramEnded) and a host's stop
// (pc::HostStop) come back as the result; any other exception passes on. A body that
// returns gives status 0.
RunEnd RunProtected(RuntimeState& rt, void (*body)(RuntimeState&));

// The PC and the state of a run. The machine is built on `host` from `config` and the state
// from `program`, whose script image must outlive the run. What the start-up registers with
// the PC refers to the state, so the machine goes first when the run goes.
class ProgramRun {
 public:
  ProgramRun(const ProgramAssembly& program, pc::MachineConfig config, pc::Host& host);
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  pc::Machine& machine() { return machine_; }
  RuntimeState& state() { return state_; }

  // Start-up and the loop, protected.
  RunEnd Run();

 private:
  RuntimeState state_;  // before the machine: it outlives the handlers that refer to it
  pc::Machine machine_;
};

}  // namespace rt
