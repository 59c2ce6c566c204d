#include "hosts/terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace hosts {

namespace {

// The process's signal state: the one place of mutable globals, because handlers can reach
// nothing else. Lock-free atomics are safe to use inside a handler.
struct SignalRecord {
  std::atomic<int> terminate{0};
  std::atomic<int> terminate_count{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> resume{false};
  std::atomic<bool> resize{false};
  // Both are -1 while no SignalWatch lives. They change only while no handler that writes to the
  // pipe is installed, so plain ints suffice.
  int wake_read = -1;
  int wake_write = -1;
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct EmergencyRecord {
  std::atomic<bool> armed{false};
  int fd = -1;
  termios modes{};
  std::array<char, 1024> bytes{};
  size_t length = 0;
};

SignalRecord g_signals;
EmergencyRecord g_emergency;

// The signals whose default action ends the process, besides the real-time ones.
constexpr int kTerminateSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2,
                                     SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
                                     SIGTRAP, SIGPWR,  SIGIO,   SIGSTKFLT};
constexpr int kFlagSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxSignal = 65;
constexpr int kForegroundRetryMs = 100;  // where a stop does not take (an orphaned group)

std::array<struct sigaction, kMaxSignal> g_previous{};
std::array<bool, kMaxSignal> g_caught{};  // termination signals whose handler is ours
std::terminate_handler g_previous_terminate = nullptr;

// errno is kept because a handler may interrupt code between a failed call and its look at errno.
// A full pipe makes the write fail, which does no harm: unread bytes already keep the read end
// readable.
void Wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_signals.wake_write, &byte, 1);
  errno = saved_errno;
}

// A second termination signal means the program did not reach a wait since the first:
// it is not coming back, so it ends here.
void OnTerminate(int signal_number) {
  if (g_signals.terminate_count.fetch_add(1) > 0) {
    EmergencyRestore();
    EndBySignal(signal_number);
  }
  // Stored before the wake, so that a reader roused by the byte finds the signal number.
  g_signals.terminate.store(signal_number);
  Wake();
}

void OnFlagSignal(int signal_number) {
  if (signal_number == SIGTSTP) g_signals.stop.store(true);
  if (signal_number == SIGCONT) g_signals.resume.store(true);
  if (signal_number == SIGWINCH) g_signals.resize.store(true);
  Wake();
}

// Puts the terminal back, then hands the signal to whoever had it before (the default
// action, or a sanitizer's report): a fault raised by an instruction comes again as soon
// as this returns.
void OnFatal(int signal_number) {
  EmergencyRestore();
  sigaction(signal_number, &g_previous[static_cast<size_t>(signal_number)], nullptr);
  // The signal is blocked while its own handler runs, so this one waits and is delivered on
  // return. It covers a signal sent by another process, where no faulting instruction would repeat
  // it.
  raise(signal_number);
}

[[noreturn]] void OnTerminateCall() {
  EmergencyRestore();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  // The SIGABRT raised here still runs OnFatal, whose EmergencyRestore returns at once because the
  // record is already disarmed.
  std::abort();
}

void Catch(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, &g_previous[static_cast<size_t>(signal_number)]);
}

template <typename F>
void ForEachTermination(F f) {
  for (const int s : kTerminateSignals) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX && s < kMaxSignal; ++s) f(s);
}

// A termination signal the process was started with ignored stays ignored. One call a
// signal sets the handler and learns the old action; where that was "ignore", it is put
// back. The signals are held meanwhile, so one that comes between is still ignored: putting
// back SIG_IGN discards it.
void CatchTerminations() {
  sigset_t held, previous;
  sigemptyset(&held);
  ForEachTermination([&held](int s) { sigaddset(&held, s); });
  pthread_sigmask(SIG_BLOCK, &held, &previous);
  ForEachTermination([](int s) {
    Catch(s, OnTerminate);
    const struct sigaction& old = g_previous[static_cast<size_t>(s)];
    g_caught[static_cast<size_t>(s)] = old.sa_handler != SIG_IGN;
    if (!g_caught[static_cast<size_t>(s)]) sigaction(s, &old, nullptr);
  });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void PutBack(int signal_number) {
  sigaction(signal_number, &g_previous[static_cast<size_t>(signal_number)], nullptr);
}

bool MakeWakePipe() {
  int fds[2];
  // Non-blocking on both ends: a handler must not hang on a full pipe, and Take's read loop ends
  // when the pipe is empty.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_signals.wake_read = fds[0];
  g_signals.wake_write = fds[1];
  return true;
}

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace

std::unique_ptr<SignalWatch> SignalWatch::Install(std::string* error) {
  if (!MakeWakePipe()) {
    *error = std::string("cannot make the signal pipe: ") + std::strerror(errno);
    return nullptr;
  }
  g_signals.terminate.store(0);
  g_signals.terminate_count.store(0);
  CatchTerminations();
  for (const int s : kFlagSignals) Catch(s, OnFlagSignal);
  for (const int s : kFatalSignals) Catch(s, OnFatal);
  Catch(SIGPIPE, SIG_IGN);
  g_previous_terminate = std::set_terminate(OnTerminateCall);
  static const bool at_exit_registered = std::atexit(EmergencyRestore) == 0;
  static_cast<void>(at_exit_registered);
  return std::unique_ptr<SignalWatch>(new SignalWatch());
}

SignalWatch::~SignalWatch() {
  std::set_terminate(g_previous_terminate);
  ForEachTermination([](int s) {
    if (g_caught[static_cast<size_t>(s)]) PutBack(s);
  });
  for (const int s : kFlagSignals) PutBack(s);
  for (const int s : kFatalSignals) PutBack(s);
  PutBack(SIGPIPE);
  close(g_signals.wake_read);
  close(g_signals.wake_write);
  g_signals.wake_read = g_signals.wake_write = -1;
}

int SignalWatch::wake_fd() const { return g_signals.wake_read; }

bool SignalWatch::AnyPending() const {
  return g_signals.terminate.load() != 0 || g_signals.stop.load() || g_signals.resume.load() ||
         g_signals.resize.load();
}

PendingSignals SignalWatch::Take() {
  // Drained before the flags are taken. A signal landing between the two leaves a byte behind, at
  // worst an empty wake-up; the other order could swallow the byte and leave a flag set with
  // nothing to wake the host.
  char drain[64];
  while (read(g_signals.wake_read, drain, sizeof drain) > 0) {
  }
  PendingSignals pending;
  pending.terminate = g_signals.terminate.exchange(0);
  pending.stop = g_signals.stop.exchange(false);
  pending.resume = g_signals.resume.exchange(false);
  pending.resize = g_signals.resize.exchange(false);
  return pending;
}

void SignalWatch::StopProcess() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &default_action, &ours);
  // The process stops here until SIGCONT, which OnFlagSignal records, so the next Take reports a
  // resume.
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

bool TerminationPending() { return g_signals.terminate.load() != 0; }

bool WaitForForeground(int fd) {
  for (;;) {
    if (TerminationPending()) return false;
    const pid_t foreground = tcgetpgrp(fd);
    if (foreground < 0) return false;
    if (foreground == getpgrp()) return true;
    kill(getpid(), SIGTTOU);
    // Continued, or never stopped (the stop of an orphaned group is discarded): a short
    // wait for a signal keeps the latter from spinning.
    if (tcgetpgrp(fd) != getpgrp() && !TerminationPending()) {
      pollfd wake{g_signals.wake_read, POLLIN, 0};
      poll(&wake, 1, kForegroundRetryMs);
    }
  }
}

TtouHeld::TtouHeld() {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous_);
}

// Puts back the mask it found instead of unblocking, so nested holders keep SIGTTOU blocked until
// the outermost is gone.
TtouHeld::~TtouHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void EndBySignal(int signal_number) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  // When called from this signal's handler the signal is blocked, and raise would only leave it
  // pending.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

void ArmEmergencyRestore(int fd, const termios& modes, std::string_view bytes) {
  // Disarmed while the fields change, so that a crash halfway does not restore from a half-written
  // record.
  g_emergency.armed.store(false);
  g_emergency.fd = fd;
  g_emergency.modes = modes;
  g_emergency.length = std::min(bytes.size(), g_emergency.bytes.size());
  std::memcpy(g_emergency.bytes.data(), bytes.data(), g_emergency.length);
  g_emergency.armed.store(true);
}

void DisarmEmergencyRestore() { g_emergency.armed.store(false); }

void EmergencyRestore() {
  // The exchange lets one caller through, so a crash during the restore, or the exit hook after
  // it, does not repeat it.
  if (!g_emergency.armed.exchange(false)) return;
  const int saved_errno = errno;
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  // From a background job tcsetattr would otherwise raise SIGTTOU and stop the process before the
  // modes are back.
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  WriteAll(g_emergency.fd, g_emergency.bytes.data(), g_emergency.length);
  tcsetattr(g_emergency.fd, TCSANOW, &g_emergency.modes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = saved_errno;
}

}  // namespace hosts
