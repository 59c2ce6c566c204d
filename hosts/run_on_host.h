// One run of a program on a host, with all that the host options ask of a run: the trace,
// the warnings, the recording, the dump, and the ending (the host finished, then the
// messages, the status). A plain run is one of these; watch mode makes one for each save.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hosts/host_options.h"
#include "hosts/output_file.h"
#include "hosts/output_targets.h"
#include "hosts/screen_host.h"
#include "pc/machine.h"
#include "runtime/core/run.h"
#include "runtime/core/runtime_state.h"

namespace hosts {

// Standard error while a host may draw on the terminal it goes to: what runs write there
// (the trace, messages) is held until Release, once the terminal is put back; otherwise it
// goes out at once. A trace can be long, so what is held waits in a temporary file.
class HeldStderr {
 public:
  explicit HeldStderr(bool hold) : hold_(hold) {}
  ~HeldStderr() { Release(); }
  HeldStderr(const HeldStderr&) = delete;
  HeldStderr& operator=(const HeldStderr&) = delete;

  // Where to write now: the temporary file while holding (standard error when there is
  // none to be had), else standard error.
  std::FILE* file();
  // `text` written to file(), each control character in it written by name.
  void Say(const std::string& text);
  // Writes out what was held; from now on everything goes straight to standard error.
  void Release();

 private:
  bool hold_;
  std::FILE* held_ = nullptr;
};

// How a run went, once its files are written.
struct RunOutcome {
  rt::RunEnd end;
  bool output_failed = false;         // a dump or the recording could not be written
  std::vector<std::string> messages;  // the stop's message, what could not be written
  std::string held_warnings;          // --warn's lines, when the caller takes them

  // The process's exit status for the run: the program's result code or the host's stop,
  // kOutputFailedStatus when a file failed and the run ended on its own.
  int status() const { return output_failed && !end.host_stop ? kOutputFailedStatus : end.status; }
};

struct RunSettings {
  using After = std::function<rt::RunEnd(pc::Machine& m, RunOutcome& outcome)>;

  const HostOptions* options = nullptr;
  std::string name;           // the program's name in messages
  HeldStderr* err = nullptr;  // where the trace goes
  // What follows once the program is over and the run's files are written, with the
  // machine and the host still there; it then finishes the host itself, or leaves it set up
  // for the next run (watch mode: a note on the last screen, and the wait for a save). The
  // warnings are held for it in the outcome, which it may add to; it returns how the run
  // ended in the end. Without it the host is finished and the messages said.
  After after;
  // What the run reads, which no screen of --screens may replace.
  RunInputs inputs{};
};

// Runs `program` on a fresh PC made from `config` on `host`: attaches the host, starts the
// recording (--record), installs the trace and the warnings, runs the interpreter through
// the one protected boundary (a fault of our own, which no script can cause, ends the run
// as one that could not go on), then writes the recording's end and the dump (--dump), and
// ends as `settings.after` says.
RunOutcome RunOnHost(ScreenHost& host, const rt::ProgramAssembly& program, pc::MachineConfig config,
                     const RunSettings& settings);

}  // namespace hosts
