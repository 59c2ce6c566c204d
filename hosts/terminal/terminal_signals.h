// The signals the terminal host answers. Their handlers only record them and wake the
// host's wait through a self-pipe; the host acts on them at its next wait. The one
// exception is the last-resort restore: a crash, a second termination signal before the
// first was acted on, std::terminate or a memory violation put the terminal back from
// where they happen, with the saved terminal modes and bytes prepared in advance.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

namespace hosts {

struct PendingSignals {
  int terminate = 0;    // SIGTERM, SIGHUP, SIGINT or SIGQUIT, the first one seen; else 0
  bool stop = false;    // SIGTSTP
  bool resume = false;  // SIGCONT
  bool resize = false;  // SIGWINCH
};

// While it lives, the host's handlers are installed (and SIGPIPE ignored, so a closed
// redirection cannot kill the program with the terminal raw); the destructor puts the
// previous dispositions back. One at a time per process.
class SignalWatch {
 public:
  // Installs the handlers; nullptr and `error` set when the self-pipe cannot be made.
  static std::unique_ptr<SignalWatch> Install(std::string* error);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable when a signal has come; poll it beside the terminal.
  int wake_fd() const;
  // The signals recorded since the last call; empties the self-pipe.
  PendingSignals Take();
  // Stops the process as SIGTSTP's default action does; returns once it is continued.
  void StopProcess();

 private:
  SignalWatch() = default;
};

// Prepares the last-resort restore of terminal `fd`: the modes to put back and the bytes
// that undo the host's terminal settings. Safe to call again with newer bytes.
void ArmEmergencyRestore(int fd, const termios& modes, std::string_view bytes);
// The run ended in order; nothing is left to restore.
void DisarmEmergencyRestore();
// Puts the terminal back if armed, and disarms. Async-signal-safe.
void EmergencyRestore();

}  // namespace hosts
