// The terminal host: the emulated PC on the real clock, shown in the terminal the program
// runs in. The PC's waits are where everything happens: the screen is presented, the
// terminal and the signal pipe are polled until the PC's deadline, input is handed over,
// and signals are acted on.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "hosts/screen_host.h"
#include "hosts/terminal/terminal_input.h"
#include "hosts/terminal/terminal_screen.h"
#include "hosts/terminal/terminal_signals.h"

namespace hosts {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kRetraceMicros = kMicrosPerSecond / 70;
constexpr size_t kStdoutFlushSize = 4096;
constexpr const char* kUtf8Locales[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8"};

bool CodesetIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// curses writes UTF-8 only under a UTF-8 LC_CTYPE; the user's own is taken when it is one.
// Returns the locale to put back, or nothing when no UTF-8 locale exists.
std::optional<std::string> UseUtf8Locale() {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "") != nullptr && CodesetIsUtf8()) return previous;
  for (const char* name : kUtf8Locales) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && CodesetIsUtf8()) return previous;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return std::nullopt;
}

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
};

class TerminalHost final : public ScreenHost {
 public:
  static std::unique_ptr<ScreenHost> Make(const TerminalConfig& config, std::string* error);
  ~TerminalHost() override;

  int64_t NowMicros() override { return Clock(); }
  void Wait(pc::Machine& m, int64_t deadline) override;
  void Busy(pc::Machine& m) override;
  bool StdoutRedirected() const override { return stdout_redirected_; }
  void WriteStdout(uint8_t byte) override;
  void Beep() override;
  void Attach(pc::Machine& m) override;
  void Finish(pc::Machine& m) override;

 private:
  TerminalHost() = default;
  bool Open(const TerminalConfig& config, std::string* error);
  int64_t Clock() const;
  void Present(pc::Machine& m);
  Activity Poll(int64_t deadline);
  void ActOnSignals(pc::Machine& m);
  void HandleSignals(const PendingSignals& pending);
  [[noreturn]] void Stop(pc::Machine& m, int status);
  void FlushStdout();
  void Close();

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::unique_ptr<SignalWatch> signals_;
  std::optional<std::string> previous_locale_;
  std::FILE* tty_ = nullptr;
  std::unique_ptr<TerminalScreen> screen_;
  std::unique_ptr<TerminalInput> input_;
  bool stdout_redirected_ = false;
  std::string stdout_buffer_;
  int64_t last_present_ = -kRetraceMicros;
  pc::Machine* attached_ = nullptr;  // between Attach and Finish
  bool presenting_ = false;
  bool finished_ = false;
};

std::unique_ptr<ScreenHost> TerminalHost::Make(const TerminalConfig& config, std::string* error) {
  std::unique_ptr<TerminalHost> host(new TerminalHost());
  if (!host->Open(config, error)) return nullptr;
  return host;
}

// The screen is the controlling terminal, /dev/tty, whatever standard output is: a
// redirected standard output then receives DOS's, as on DOS.
bool TerminalHost::Open(const TerminalConfig& config, std::string* error) {
  stdout_redirected_ = isatty(STDOUT_FILENO) == 0;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || (tty_ = fdopen(fd, "r+")) == nullptr) {
    *error = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  signals_ = SignalWatch::Install(error);
  if (!signals_) return false;
  previous_locale_ = UseUtf8Locale();
  if (!previous_locale_) {
    *error = "no UTF-8 locale on this system for the terminal's output";
    return false;
  }
  screen_ = TerminalScreen::Open(tty_, config, error);
  if (!screen_) return false;
  input_ = std::make_unique<TerminalInput>();
  return true;
}

TerminalHost::~TerminalHost() { Close(); }

void TerminalHost::Close() {
  input_.reset();
  screen_.reset();
  if (tty_ != nullptr) std::fclose(tty_);
  tty_ = nullptr;
  signals_.reset();
  if (previous_locale_) std::setlocale(LC_CTYPE, previous_locale_->c_str());
  previous_locale_.reset();
}

int64_t TerminalHost::Clock() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

// A program that works without waiting has its screen go out from here, once a retrace
// at most.
void TerminalHost::Busy(pc::Machine& m) {
  if (attached_ != nullptr && !presenting_ && Clock() - last_present_ >= kRetraceMicros) {
    Present(m);
  }
}

// Before a wait that blocks, the screen always goes out; a mere look at the input sends it
// at most once a retrace.
void TerminalHost::Wait(pc::Machine& m, int64_t deadline) {
  if (finished_) return;
  ActOnSignals(m);
  bool button_given = false;
  const bool blocking = deadline > Clock();
  if (blocking || Clock() - last_present_ >= kRetraceMicros) Present(m);
  if (blocking) FlushStdout();
  if (DeliverEvents(input_->queue(), m, button_given)) return;
  for (;;) {
    const Activity activity = Poll(deadline);
    if (activity.signal) ActOnSignals(m);
    if (activity.input) input_->ReadAvailable();
    if (activity.hangup) Stop(m, 128 + SIGHUP);
    if (DeliverEvents(input_->queue(), m, button_given)) return;
    if (Clock() >= deadline) return;
  }
}

Activity TerminalHost::Poll(int64_t deadline) {
  pollfd fds[2] = {{screen_->input_fd(), POLLIN, 0}, {signals_->wake_fd(), POLLIN, 0}};
  timespec timeout{};
  timespec* limit = nullptr;
  if (deadline != pc::kNoDeadline) {
    const int64_t left = std::max<int64_t>(0, deadline - Clock());
    timeout.tv_sec = static_cast<time_t>(left / kMicrosPerSecond);
    timeout.tv_nsec = static_cast<long>(left % kMicrosPerSecond * 1000);
    limit = &timeout;
  }
  Activity activity;
  if (ppoll(fds, 2, limit, nullptr) <= 0) return activity;  // time-out, or a signal's EINTR
  activity.input = (fds[0].revents & POLLIN) != 0;
  activity.hangup = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  activity.signal = (fds[1].revents & POLLIN) != 0;
  return activity;
}

void TerminalHost::Present(pc::Machine& m) {
  presenting_ = true;
  screen_->Present(TakeSnapshot(m));
  presenting_ = false;
  last_present_ = Clock();
}

void TerminalHost::ActOnSignals(pc::Machine& m) {
  bool redraw = false;
  bool woke_from_stop = false;
  for (;;) {
    PendingSignals pending = signals_->Take();
    if (pending.terminate != 0) Stop(m, 128 + pending.terminate);
    if (woke_from_stop) pending.resume = false;  // the continue that ended our own stop
    if (!pending.stop && !pending.resume && !pending.resize) break;
    woke_from_stop = pending.stop;
    HandleSignals(pending);
    redraw = true;
  }
  if (redraw) Present(m);
}

// A stop gives the terminal back to the shell until the process is continued. A
// continue alone (after an outside SIGSTOP) takes the terminal again, as the shell may
// have changed its modes meanwhile.
void TerminalHost::HandleSignals(const PendingSignals& pending) {
  if (pending.stop) {
    screen_->Suspend();
    signals_->StopProcess();
    screen_->Resume();
  } else if (pending.resume) {
    screen_->Suspend();
    screen_->Resume();
  }
  if (pending.resize) screen_->Resize();
}

void TerminalHost::Stop(pc::Machine& m, int status) {
  Finish(m);
  throw HostStop{status, ""};
}

void TerminalHost::WriteStdout(uint8_t byte) {
  stdout_buffer_.push_back(static_cast<char>(byte));
  if (byte == '\n' || stdout_buffer_.size() >= kStdoutFlushSize) FlushStdout();
}

void TerminalHost::FlushStdout() {
  if (stdout_buffer_.empty()) return;
  WriteAll(STDOUT_FILENO, stdout_buffer_);
  stdout_buffer_.clear();
}

void TerminalHost::Beep() {
  if (screen_) screen_->Beep();
}

void TerminalHost::Attach(pc::Machine& m) {
  attached_ = &m;
  Present(m);
}

void TerminalHost::Finish(pc::Machine& m) {
  if (finished_) return;
  finished_ = true;
  attached_ = nullptr;
  const ScreenSnapshot last = TakeSnapshot(m);
  screen_->Present(last);
  FlushStdout();
  screen_->Close(last.cursor);
  Close();
}

}  // namespace

std::unique_ptr<ScreenHost> MakeTerminalHost(const HostOptions& options, std::string* error) {
  TerminalConfig config;
  config.render.blink = options.blink;
  config.mouse = !options.no_mouse;
  return TerminalHost::Make(config, error);
}

}  // namespace hosts
