// The terminal host: the emulated PC on the real clock, shown in the terminal the program
// runs in. Besides what every host answers, it can show run after run on one terminal set
// up once (watch mode): another source of stops that it watches while it waits, and the
// end of a run that leaves the terminal as it is for the next.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hosts/screen_host.h"
#include "hosts/terminal/terminal_config.h"

namespace hosts {

// Something besides the terminal that may stop a run (watch mode's file watch).
class StopSource {
 public:
  virtual ~StopSource() = default;
  // Readable when something has come for Take.
  virtual int fd() const = 0;
  // Takes what has come, never waiting; the stop that ends the run, when it does.
  virtual std::optional<HostStop> Take() = 0;
};

class TerminalHost : public ScreenHost {
 public:
  // The host on the controlling terminal; nullptr and `error` set when there is none to
  // run on.
  static std::unique_ptr<TerminalHost> Open(const TerminalConfig& config, std::string* error);

  // From now on `source` (nullptr: none) is looked at while the host waits, and once a
  // retrace while the PC works without waiting: a stop it gives is thrown, the terminal
  // staying set up.
  virtual void StopWhen(StopSource* source) = 0;
  // The run on `m` is over and another follows on this host: its last screen stays shown,
  // and nothing is put back (that is Finish's work, once, at the very end). The host may
  // still wait on `m` (its keys go to `m`, which reads none).
  virtual void Detach(pc::Machine& m) = 0;
};

}  // namespace hosts
