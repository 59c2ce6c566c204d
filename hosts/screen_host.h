// What run_program needs of a host besides the PC's Host interface: attaching to the
// machine once it exists, and the end of the run.
#pragma once

#include <memory>
#include <string>

#include "hosts/host_options.h"
#include "pc/machine.h"

namespace hosts {

// Thrown by a host to stop the run with a process exit status (the headless host's 125,
// a signal's 128 + n). `message` goes to standard error when not empty.
struct HostStop {
  int status;
  std::string message;
};

class ScreenHost : public pc::Host {
 public:
  // The machine is built; the host may draw its first screen.
  virtual void Attach(pc::Machine& m) = 0;
  // The run is over (normally or by a stop): show the last screen, put the terminal back.
  // Safe to call more than once.
  virtual void Finish(pc::Machine& m) = 0;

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
};

// The terminal host; nullptr and `error` set when there is no terminal to run on.
std::unique_ptr<ScreenHost> MakeTerminalHost(const HostOptions& options, std::string* error);

}  // namespace hosts
