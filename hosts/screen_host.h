// What run_program needs of a host besides the PC's Host interface: attaching to the
// machine once it exists, the end of the run, and the report of a memory fault.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "hosts/host_options.h"
#include "pc/machine.h"

namespace hosts {

using pc::HostStop;

class ScreenHost : public pc::Host {
 public:
  // The machine is built; the host may draw its first screen.
  virtual void Attach(pc::Machine& m) = 0;
  // The run is over (normally or by a stop): show the last screen, put the terminal back.
  // Safe to call more than once, also from MemoryFault.
  virtual void Finish(pc::Machine& m) = 0;
  // True when a file the host wrote for the user during the run (a dump: token, a
  // recording) could not be written; the host has said so on standard error.
  virtual bool OutputFailed() const { return false; }
  // Finishes the run (the last screen shown, the terminal put back), then writes
  // "NAME: memory fault: WHAT at ADDRESSh" to standard error; the PC then aborts.
  void MemoryFault(pc::Machine& m, const char* what, uint32_t address) override;
  // The signal that ended the run (0: none). Once the host is gone, the process ends by
  // that signal's default action, so that its parent sees the signal.
  virtual int ending_signal() const { return 0; }
  // Standard error is the terminal the host draws on: what goes there during the run is
  // held until the host has put the terminal back.
  virtual bool stderr_is_screen() const { return false; }
  // The program's name in that report ("textstage" until set).
  void set_program_name(std::string name) { program_name_ = std::move(name); }

  // For watch mode, where one host shows run after run. While the host waits, `fd`
  // becoming readable stops the run with HostStop{status}, the terminal staying set up
  // (-1: no descriptor). Hosts that cannot watch ignore it.
  virtual void StopWhenReadable(int fd, int status) {
    (void)fd;
    (void)status;
  }
  // The run on `m` is over and another follows on this host: its last screen stays shown,
  // and nothing is put back (that is Finish's work, once, at the very end).
  virtual void Detach(pc::Machine& m) { (void)m; }

 private:
  std::string program_name_ = "textstage";
};

// The terminal host; nullptr and `error` set when there is no terminal to run on.
std::unique_ptr<ScreenHost> MakeTerminalHost(const HostOptions& options, std::string* error);

}  // namespace hosts
