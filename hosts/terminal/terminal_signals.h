// The signals the terminal host answers. Their handlers only record them and wake the
// host's wait through a self-pipe; the host acts on them at its next wait or, while the
// program works without waiting, at its next line. The one exception is the last-resort
// restore: a crash, a second termination signal before the first was acted on,
// std::terminate or a memory violation put the terminal back from where they happen, with
// the saved terminal modes and bytes prepared in advance.
#pragma once

#include <signal.h>
#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

namespace hosts {

struct PendingSignals {
  int terminate = 0;    // the first signal seen whose default action ends the process; else 0
  bool stop = false;    // SIGTSTP
  bool resume = false;  // SIGCONT
  bool resize = false;  // SIGWINCH
};

// While it lives, the host's handlers are installed (and SIGPIPE ignored, so a closed
// redirection cannot kill the program with the terminal raw); the destructor puts the
// previous dispositions back. Every signal whose default action ends the process is caught
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
// SIGPROF, SIGSYS, SIGTRAP, SIGPWR, SIGIO, SIGSTKFLT and the real-time signals), unless the
// process was started with it ignored (nohup). One at a time per process.
class SignalWatch {
 public:
  // Installs the handlers; nullptr and `error` set when the self-pipe cannot be made.
  static std::unique_ptr<SignalWatch> Install(std::string* error);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable when a signal has come; poll it beside the terminal.
  int wake_fd() const;
  // True when a signal has been recorded and not taken yet (no system call: cheap enough
  // for every line the program runs).
  bool AnyPending() const;
  // The signals recorded since the last call; empties the self-pipe.
  PendingSignals Take();
  // Stops the process as SIGTSTP's default action does; returns once it is continued.
  void StopProcess();

 private:
  SignalWatch() = default;
};

// A termination signal came and has not been taken yet.
bool TerminationPending();

// Returns once the process's group is the terminal's foreground group. Until then it is
// stopped, as the terminal stops a background job that touches it (SIGTTOU), and looks
// again when continued (fg, or a signal's continue). False, at once, when a termination
// signal is pending or `fd` is no longer a terminal.
bool WaitForForeground(int fd);

// While it lives, SIGTTOU is held off, so that putting the terminal back from a
// background job neither stops the process nor is refused.
class TtouHeld {
 public:
  TtouHeld();
  ~TtouHeld();
  TtouHeld(const TtouHeld&) = delete;
  TtouHeld& operator=(const TtouHeld&) = delete;

 private:
  sigset_t previous_;
};

// Ends the process by `signal_number`'s default action (so that the parent sees the
// signal, and the shell 128 + n), without a core file; exits with 128 + n if that action
// does not end it. Async-signal-safe.
[[noreturn]] void EndBySignal(int signal_number);

// Prepares the last-resort restore of terminal `fd`: the modes to put back and the bytes
// that undo the host's terminal settings. Safe to call again with newer bytes.
void ArmEmergencyRestore(int fd, const termios& modes, std::string_view bytes);
// The run ended in order; nothing is left to restore.
void DisarmEmergencyRestore();
// Puts the terminal back if armed, and disarms. Async-signal-safe.
void EmergencyRestore();

}  // namespace hosts
