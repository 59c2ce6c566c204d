// The host a run talks to: the PC's Host, and what the run needs of every host besides it:
// attaching to the machine once it exists, the end of the run, the questions asked after
// it, and the frames it presents (to a recording). Each host answers every one of these
// itself; what only one host needs lives on that host (the terminal host's, for watch
// mode, on TerminalHost).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "pc/machine.h"

namespace hosts {

using pc::HostStop;

// Takes the screens a host presents, as it presents them: a recording of the run.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The PC's screen, `m`'s, is presented at `micros` on the host's clock.
  virtual void Frame(const pc::Machine& m, int64_t micros) = 0;
  // The run's last screen, at `micros`; no frame follows.
  virtual void Last(const pc::Machine& m, int64_t micros) = 0;
};

class ScreenHost : public pc::Host {
 public:
  // The PC's questions (pc::Host), each answered by every host.
  int64_t NowMicros() override = 0;
  void Wait(pc::Machine& m, int64_t deadline) override = 0;
  void Busy(pc::Machine& m) override = 0;
  void TakeInput(pc::Machine& m) override = 0;
  bool StdoutRedirected() const override = 0;
  void WriteStdout(uint8_t byte) override = 0;
  void Beep() override = 0;
  // Finishes the run (the last screen shown, the terminal put back), then writes
  // "NAME: memory fault: WHAT at ADDRESSh" to standard error; the PC then aborts.
  void MemoryFault(pc::Machine& m, const char* what, uint32_t address) final;

  // The machine is built; the host may draw its first screen.
  virtual void Attach(pc::Machine& m) = 0;
  // The run is over (normally or by a stop): the host shows the last screen and puts its
  // world back (End), then the frame sink, if any, gets that screen as the last. Safe to
  // call more than once, also from MemoryFault.
  void Finish(pc::Machine& m);
  // True when a file the host wrote for the user during the run (a dump: token) could not
  // be written; the host has said so on standard error.
  virtual bool OutputFailed() const = 0;
  // The signal that ended the run (0: none). Once the host is gone, the process ends by
  // that signal's default action, so that its parent sees the signal.
  virtual int ending_signal() const = 0;
  // Standard error is the terminal the host draws on: what goes there during the run is
  // held until the host has put the terminal back.
  virtual bool stderr_is_screen() const = 0;

  // The program's name in the memory fault's report ("textstage" until set).
  void set_program_name(std::string name) { program_name_ = std::move(name); }
  // From now on each screen the host presents also goes to `sink` (nullptr: to none),
  // until Finish or EndFrames gives it the last one.
  void PresentTo(FrameSink* sink) { sink_ = sink; }
  // The sink gets `m`'s screen as the last and is let go: the run is over on a host that
  // stays set up for another (watch mode).
  void EndFrames(const pc::Machine& m);

 protected:
  // The host's own part of Finish, called once: the last screen shown, its world put back.
  virtual void End(pc::Machine& m) = 0;
  // The host presents `m`'s screen now; the sink, if any, gets it too.
  void Presented(const pc::Machine& m);
  bool finished() const { return finished_; }

 private:
  std::string program_name_ = "textstage";
  FrameSink* sink_ = nullptr;
  bool finished_ = false;
};

}  // namespace hosts
