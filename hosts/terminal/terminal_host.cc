// The terminal host: the emulated PC on the real clock, shown in the terminal the program
// runs in. The PC's waits are where most happens: the screen is presented, the terminal
// and the signal pipe are polled until the PC's deadline, input is handed over, and
// signals are acted on. A program that never waits is still seen to: every look at the
// keyboard takes the terminal's input first, and every line acts on signals.
#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "hosts/terminal/terminal_input.h"
#include "hosts/terminal/terminal_screen.h"
#include "hosts/terminal/terminal_signals.h"

namespace hosts {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kRetraceMicros = kMicrosPerSecond / 70;
constexpr size_t kStdoutFlushSize = 4096;
constexpr int64_t kHeartbeatMicros = kMicrosPerSecond / 4;
constexpr int64_t kKeyboardLatencyMicros = 1000;

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed pipe or a full disk loses DOS's output, not the run
    done += static_cast<size_t>(n);
  }
}

struct Activity {
  bool input = false;
  bool signal = false;
  bool hangup = false;
  bool watched = false;  // the StopWhen source's descriptor
};

class Tty final : public TerminalHost {
 public:
  static std::unique_ptr<TerminalHost> Make(const TerminalConfig& config, std::string* error);
  ~Tty() override;

  int64_t NowMicros() override { return Clock(); }
  void Wait(pc::Machine& m, int64_t deadline) override;
  void Busy(pc::Machine& m) override;
  void TakeInput(pc::Machine& m) override;
  bool StdoutRedirected() const override { return stdout_redirected_; }
  void WriteStdout(uint8_t byte) override;
  void Beep() override;
  void Attach(pc::Machine& m) override;
  bool OutputFailed() const override { return false; }
  int ending_signal() const override { return ending_signal_; }
  bool stderr_is_screen() const override { return stderr_is_screen_; }
  void StopWhen(StopSource* source) override { stops_ = source; }
  void Detach(pc::Machine& m) override;

 private:
  Tty() = default;
  void End(pc::Machine& m) override;
  void StopIfSourceSays();
  bool Start(const TerminalConfig& config, std::string* error);
  int64_t Elapsed() const;
  int64_t Clock() const;
  void Present(pc::Machine& m);
  Activity Poll(int64_t deadline, bool watched = true);
  void ReadInput(pc::Machine& m);
  void ReadTerminal(pc::Machine& m);
  void SuspendByKey(pc::Machine& m);
  void ActOnSignals(pc::Machine& m);
  void HandleSignals(pc::Machine& m, const PendingSignals& pending);
  void StandStillWhileTooSmall(pc::Machine& m);
  [[noreturn]] void EndBySignal(pc::Machine& m, int signal_number);
  void FlushStdout();
  void Close();

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::unique_ptr<SignalWatch> signals_;
  std::FILE* tty_ = nullptr;
  std::unique_ptr<TerminalScreen> screen_;
  std::unique_ptr<TerminalInput> input_;
  bool stdout_redirected_ = false;
  bool stderr_is_screen_ = false;
  std::string stdout_buffer_;
  int64_t last_present_ = -kRetraceMicros;
  int64_t last_look_ = 0;         // Elapsed() of the last look at the terminal while busy
  int64_t last_alive_ = 0;        // Elapsed() when the host last ran (for a stop it never saw)
  bool waiting_endless_ = false;  // the last poll had no deadline and so no heartbeat
  int64_t last_input_check_ = -kKeyboardLatencyMicros;  // Elapsed() of the last look at input
  // The PC's clock stands still while the terminal is too small and while the job is
  // stopped: Clock() is the time elapsed less `paused_`, or `frozen_at_` while it stands.
  int64_t paused_ = 0;
  std::optional<int64_t> frozen_at_;
  pc::Machine* attached_ = nullptr;  // between Attach and Finish
  bool presenting_ = false;
  StopSource* stops_ = nullptr;
  int ending_signal_ = 0;
};

std::unique_ptr<TerminalHost> Tty::Make(const TerminalConfig& config, std::string* error) {
  std::unique_ptr<Tty> host(new Tty());
  if (!host->Start(config, error)) return nullptr;
  return host;
}

// `fd` is the controlling terminal, the one /dev/tty names.
bool IsControllingTerminal(int fd) { return isatty(fd) != 0 && tcgetsid(fd) == getsid(0); }

// The screen is the controlling terminal, /dev/tty, whatever standard output is: a
// redirected standard output then receives DOS's, as on DOS, unless it takes a dump or
// recording of the run. Started in the background, the program waits to be in the
// foreground before it touches the terminal.
bool Tty::Start(const TerminalConfig& config, std::string* error) {
  stdout_redirected_ = isatty(STDOUT_FILENO) == 0 && !config.stdout_taken;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || (tty_ = fdopen(fd, "r+")) == nullptr) {
    *error = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  stderr_is_screen_ = IsControllingTerminal(STDERR_FILENO);
  signals_ = SignalWatch::Install(error);
  if (!signals_) return false;
  if (!WaitForForeground(fd)) {
    const int signal_number = signals_->Take().terminate;
    if (signal_number != 0) hosts::EndBySignal(signal_number);  // the terminal is untouched
    *error = "the terminal went away";
    return false;
  }
  screen_ = TerminalScreen::Open(tty_, config, error);
  if (!screen_) return false;
  const TerminalConfig& modes = screen_->config();
  input_ = std::make_unique<TerminalInput>(screen_->input_fd(), screen_->caps(),
                                           modes.mouse && !modes.mouse_motion,
                                           screen_->suspend_character());
  input_->Take(screen_->TakeTypedAhead());
  return true;
}

Tty::~Tty() { Close(); }

void Tty::Close() {
  input_.reset();
  screen_.reset();
  if (tty_ != nullptr) std::fclose(tty_);
  tty_ = nullptr;
  signals_.reset();
}

int64_t Tty::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

int64_t Tty::Clock() const { return frozen_at_ ? *frozen_at_ : Elapsed() - paused_; }

// A program that works without waiting is still in the user's hands: signals are acted on
// at its next line; once a retrace its screen goes out, the terminal's input comes in (a
// PC takes keys whenever they come) and a hang-up is seen.
void Tty::Busy(pc::Machine& m) {
  if (attached_ == nullptr) return;
  if (signals_->AnyPending()) ActOnSignals(m);
  const int64_t now = Elapsed();
  last_alive_ = now;
  if (now - last_look_ < kRetraceMicros) return;
  last_look_ = now;
  StopIfSourceSays();
  pollfd fd{screen_->input_fd(), POLLIN, 0};
  if (poll(&fd, 1, 0) > 0) {
    if ((fd.revents & POLLIN) != 0) ReadInput(m);
    if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) EndBySignal(m, SIGHUP);
  }
  StandStillWhileTooSmall(m);
  if (!presenting_ && Clock() - last_present_ >= kRetraceMicros) Present(m);
}

// A look at the keyboard: what the terminal has sent so far reaches the BIOS buffer first.
// A look within a millisecond of the host's last look at the terminal (a wait's poll, a
// read) goes by what that one found: a keyboard's latency, which spares a program that
// polls the keyboard in a loop a system call a look.
void Tty::TakeInput(pc::Machine& m) {
  if (attached_ == nullptr) return;
  if (signals_->AnyPending()) ActOnSignals(m);
  if (Elapsed() - last_input_check_ >= kKeyboardLatencyMicros) return ReadInput(m);
  DeliverEvents(input_->queue(), m);
}

void Tty::ReadInput(pc::Machine& m) {
  ReadTerminal(m);
  last_input_check_ = Elapsed();
  DeliverEvents(input_->queue(), m);
}

// What the terminal has sent: the quit character ends the run, the suspend character
// stops it; the rest waits in the queue.
void Tty::ReadTerminal(pc::Machine& m) {
  input_->ReadAvailable();
  if (input_->quit()) EndBySignal(m, SIGQUIT);
  if (input_->TakeSuspend()) SuspendByKey(m);
}

// The suspend character stops the job, as the terminal's own handling of it would: the
// process group, so that a script that started the program stops with it. A program that
// leads its own session (under `xterm -e`, say) has no shell that could continue it, so
// there the key does nothing.
void Tty::SuspendByKey(pc::Machine& m) {
  if (getsid(0) == getpid()) return;
  kill(0, SIGTSTP);
  ActOnSignals(m);
}

// Before a wait that blocks, the screen always goes out; a mere look at the input sends it
// at most once a retrace.
void Tty::Wait(pc::Machine& m, int64_t deadline) {
  if (finished()) return;
  if (signals_->AnyPending()) ActOnSignals(m);
  StandStillWhileTooSmall(m);
  const bool blocking = deadline > Clock();
  if (blocking || Clock() - last_present_ >= kRetraceMicros) Present(m);
  if (blocking) {
    FlushStdout();
    input_->PrepareForKeys();  // once: the first key's answer then waits for no table
  }
  if (DeliverEvents(input_->queue(), m)) return;
  for (;;) {
    const Activity activity = Poll(deadline);
    if (activity.signal) ActOnSignals(m);
    if (activity.input) ReadTerminal(m);
    if (activity.hangup) EndBySignal(m, SIGHUP);
    StandStillWhileTooSmall(m);
    if (activity.watched) StopIfSourceSays();
    if (DeliverEvents(input_->queue(), m)) return;
    if (Clock() >= deadline) return;
  }
}

// Waits for the terminal or a signal until `deadline` on the PC's clock, a heartbeat at
// most, so that the host notices a stop it was not told of (SIGSTOP) by the gap. A wait
// with no deadline (a key wait with no time-out) has no heartbeat, so that a program
// waiting for a key costs nothing: a stop it was not told of then counts from the start of
// that wait, since nothing the PC does depends on the time passing in it. Between two runs
// (watch mode, after Detach) no PC's clock runs either.
Activity Tty::Poll(int64_t deadline, bool watched) {
  pollfd fds[3] = {{screen_->input_fd(), POLLIN, 0},
                   {signals_->wake_fd(), POLLIN, 0},
                   {stops_ != nullptr ? stops_->fd() : -1, POLLIN, 0}};
  const bool heartbeat = attached_ != nullptr && deadline != pc::kNoDeadline;
  int64_t left = heartbeat ? kHeartbeatMicros : std::numeric_limits<int64_t>::max();
  if (deadline != pc::kNoDeadline) left = std::clamp<int64_t>(deadline - Clock(), 0, left);
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(left / kMicrosPerSecond);
  timeout.tv_nsec = static_cast<long>(left % kMicrosPerSecond * 1000);
  const bool endless = deadline == pc::kNoDeadline;
  waiting_endless_ = endless;
  Activity activity;
  last_alive_ = Elapsed();
  const nfds_t count = watched && stops_ != nullptr ? 3 : 2;
  const int ready = ppoll(fds, count, endless ? nullptr : &timeout, nullptr);
  activity.signal = signals_->AnyPending();       // also after a signal's EINTR
  if (ready >= 0) last_input_check_ = Elapsed();  // what is there, the caller reads
  if (ready <= 0) return activity;
  activity.input = (fds[0].revents & POLLIN) != 0;
  activity.hangup = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  activity.signal = activity.signal || (fds[1].revents & POLLIN) != 0;
  activity.watched = count == 3 && (fds[2].revents & POLLIN) != 0;
  return activity;
}

void Tty::Present(pc::Machine& m) {
  presenting_ = true;
  screen_->Present(TakeSnapshot(m));
  Presented(m);
  presenting_ = false;
  last_present_ = Clock();
}

void Tty::ActOnSignals(pc::Machine& m) {
  bool redraw = false;
  bool woke_from_stop = false;
  for (;;) {
    PendingSignals pending = signals_->Take();
    if (pending.terminate != 0) EndBySignal(m, pending.terminate);
    if (woke_from_stop) pending.resume = false;  // the continue that ended our own stop
    if (!pending.stop && !pending.resume && !pending.resize) break;
    woke_from_stop = pending.stop;
    HandleSignals(m, pending);
    redraw = true;
  }
  if (redraw && attached_ != nullptr) Present(m);
}

// A stop gives the terminal back to the shell until the process is continued and in the
// foreground again. A continue alone (after an outside SIGSTOP) takes the terminal again,
// as the shell may have changed its modes meanwhile. The PC's clock stands still for as
// long as the job is stopped; for an outside stop, the gap since the host last ran tells
// how long that was, to a heartbeat.
void Tty::HandleSignals(pc::Machine& m, const PendingSignals& pending) {
  const int64_t before = Elapsed();
  int64_t stopped = 0;
  bool taken = true;
  if (pending.stop) {
    screen_->Suspend();
    signals_->StopProcess();
    taken = screen_->Resume();
    stopped = Elapsed() - before;
  } else if (pending.resume) {
    const int64_t unseen = waiting_endless_ ? 0 : kHeartbeatMicros;
    stopped = std::max<int64_t>(0, before - last_alive_ - unseen);
    taken = screen_->Resume();
    stopped += Elapsed() - before;
  }
  if (!frozen_at_) paused_ += stopped;
  last_alive_ = Elapsed();
  if (!taken) EndBySignal(m, signals_->Take().terminate);
  if (pending.resize) screen_->Resize();
}

// While the terminal is too small for the page, the notice shows and the PC stands still,
// its clock too; what is typed meanwhile is dropped (the quit character still ends the
// run, signals are still acted on).
void Tty::StandStillWhileTooSmall(pc::Machine& m) {
  if (!screen_->too_small() || frozen_at_) return;
  frozen_at_ = Clock();
  const int64_t since = Elapsed();
  Present(m);
  FlushStdout();
  // A save meanwhile (watch mode) waits until the terminal is large enough again.
  while (screen_->too_small()) {
    const Activity activity = Poll(pc::kNoDeadline, false);
    if (activity.signal) ActOnSignals(m);
    if (activity.input) {
      ReadTerminal(m);
      input_->queue().clear();
    }
    if (activity.hangup) EndBySignal(m, SIGHUP);
  }
  paused_ += Elapsed() - since;
  frozen_at_.reset();
  Present(m);
}

void Tty::EndBySignal(pc::Machine& m, int signal_number) {
  if (signal_number == 0) signal_number = SIGHUP;  // the terminal went away
  ending_signal_ = signal_number;
  Finish(m);
  throw HostStop{128 + signal_number, ""};
}

void Tty::WriteStdout(uint8_t byte) {
  stdout_buffer_.push_back(static_cast<char>(byte));
  if (byte == '\n' || stdout_buffer_.size() >= kStdoutFlushSize) FlushStdout();
}

void Tty::FlushStdout() {
  if (stdout_buffer_.empty()) return;
  WriteAll(STDOUT_FILENO, stdout_buffer_);
  stdout_buffer_.clear();
}

void Tty::Beep() {
  if (screen_) screen_->Beep();
}

// Nothing is sent yet: the first frame is the one the program has drawn by its first
// wait (or a retrace into its work).
void Tty::Attach(pc::Machine& m) {
  attached_ = &m;
  last_present_ = Clock();
  last_look_ = last_alive_ = Elapsed();
}

// Watch mode: a save stops the run, also one that never waits (Busy looks once a retrace).
// What else comes (a change of another file) is taken and the run goes on.
void Tty::StopIfSourceSays() {
  if (stops_ == nullptr) return;
  pollfd source = {stops_->fd(), POLLIN, 0};
  if (poll(&source, 1, 0) <= 0 || (source.revents & POLLIN) == 0) return;
  if (std::optional<HostStop> stop = stops_->Take()) throw *stop;
}

void Tty::Detach(pc::Machine& m) {
  if (finished()) return;
  Present(m);
  FlushStdout();
  attached_ = nullptr;
}

void Tty::End(pc::Machine& m) {
  attached_ = nullptr;
  const TtouHeld hold;  // also from the background, without a stop on the way out
  const ScreenSnapshot last = TakeSnapshot(m);
  screen_->PresentLast(last);
  FlushStdout();
  screen_->Close(last.cursor);
  Close();
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open(const TerminalConfig& config, std::string* error) {
  return Tty::Make(config, error);
}

}  // namespace hosts
