/*
 * Runs a program, or a screen in the test's own process, on a pseudo-terminal and plays the
 * terminal's part at the other end. A reader thread moves output from the master into `pending_`;
 * the test's thread takes it from there, feeds the virtual terminal and types its replies back.
 * `mutex_` guards just `pending_` and `closed_`, so the virtual terminal and `output_` belong to
 * the thread that pumps. For a job, a forked session leader stands between test and program, and
 * two pipes carry the job's id out and foreground requests in.
 */
#include "hosts/testing/terminal_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

extern char** environ;

namespace hosts::testing {

namespace {

using Clock = std::chrono::steady_clock;

// What the test asks of the session leader of a job.
constexpr char kForegroundJob = 1;     // `fg`
constexpr char kForegroundLeader = 2;  // the shell takes the terminal back

// The pointers lead into `strings`, which must stay alive and unchanged until execve; the closing
// null is the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

PseudoTerminal::PseudoTerminal(int rows, int columns, bool utf8) : vt_(rows, columns, utf8) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  // A spawned program gets the terminal through dup2 alone, whose copies stay open across exec.
  // Were it to inherit the master, closing ours would not hang up the terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) return;
  reader_ = std::thread([this] { Collect(); });
}

PseudoTerminal::~PseudoTerminal() {
  // The job has a process group of its own, so killing the leader below would not reach it. The
  // test for > 1 matters because kill(-1) would signal every process it may.
  if (job_ > 1) kill(-job_, SIGKILL);  // a job left running by a failed test
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  // The reader polls these descriptors, so it must have ended before they are closed.
  StopReader();
  for (const int fd : {master_, slave_, stop_pipe_[0], stop_pipe_[1], job_pipe_[0], job_pipe_[1],
                       foreground_pipe_[0], foreground_pipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

// The reader's poll has no time-out, so a byte in the stop pipe wakes it. After the join the
// thread is no longer joinable, which lets the destructor call this again after HangUp.
void PseudoTerminal::StopReader() {
  if (!reader_.joinable()) return;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = write(stop_pipe_[1], &byte, 1);
  reader_.join();
}

void PseudoTerminal::HangUp() {
  StopReader();
  close(master_);
  master_ = -1;
  close(slave_);  // the test's own hold on the terminal, which would keep it open
  slave_ = -1;
}

void PseudoTerminal::Collect() {
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    // Locked only after poll and read, so that waiting for output never holds up a thread that
    // takes it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (n > 0) {
      pending_.append(buffer, static_cast<size_t>(n));
    } else {
      closed_ = true;  // nobody holds the program side any more
    }
    arrived_.notify_all();
    if (n <= 0) return;
  }
}

// The stream gets a duplicate, so closing it leaves `slave_` open.
std::FILE* PseudoTerminal::OpenProgramSide() { return fdopen(dup(slave_), "r+"); }

pid_t PseudoTerminal::Spawn(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, const std::string& stdout_file,
                            bool as_job) {
  return SpawnJob(argv, env, stdout_file, as_job, false);
}

pid_t PseudoTerminal::SpawnInBackground(const std::vector<std::string>& argv,
                                        const std::vector<std::string>& env) {
  return SpawnJob(argv, env, "", true, true);
}

pid_t PseudoTerminal::SpawnJob(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env, const std::string& stdout_file,
                               bool as_job, bool background) {
  std::vector<std::string> args = argv;
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The name keeps its '=', so an added TERMINFO=x does not displace TERM=y.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& added : env) replaced = replaced || added.rfind(name, 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  // Built before the fork: the test runs threads, and allocating in the child could wait forever
  // on a lock another thread held.
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(environment);
  const int out = stdout_file.empty()
                      ? -1
                      : open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (as_job) {
    for (int* p : {job_pipe_, foreground_pipe_}) {
      if (p[0] < 0 && pipe2(p, O_CLOEXEC) != 0) return -1;
    }
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // Only a session leader without a controlling terminal can acquire one, so setsid must come
    // before TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    // Returns in the job's process alone, which goes on to execve; the leader stays inside until
    // it exits.
    if (as_job) RunAsJob(background);
    dup2(slave_, 0);
    dup2(out >= 0 ? out : slave_, 1);
    dup2(slave_, 2);
    execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    _exit(127);
  }
  if (out >= 0) close(out);
  child_ = pid;
  exit_signal_ = 0;
  job_ = -1;
  if (as_job) {
    pid_t job = -1;
    // Waits for the leader to report, which it does after setting up the group and the foreground,
    // so SignalJob can be used as soon as Spawn returns. `child_` is then the leader, not the
    // program.
    if (read(job_pipe_[0], &job, sizeof job) == sizeof job) job_ = job;
  }
  return pid;
}

// In the forked session leader: the rest of the child becomes a job in a process group of
// its own, in the foreground (or, `background`, not), while the leader waits for it as a
// shell with job control does, so that the job can be stopped, and brings it to the
// foreground when the test asks. The leader dies as the job did. Only async-signal-safe
// calls: the test runs threads.
void PseudoTerminal::RunAsJob(bool background) {
  const pid_t job = fork();
  if (job == 0) {
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(0, 0);
    // Waits for the leader's tcsetpgrp, lest the program touch the terminal while still in the
    // background and be stopped.
    if (!background) {
      while (tcgetpgrp(slave_) != getpid()) usleep(1000);
    }
    return;
  }
  setpgid(job, job);
  // Once the job has the foreground, the leader's own tcsetpgrp calls come from the background and
  // would stop it. Set after the fork, because an ignored signal stays ignored across exec and the
  // job would inherit it.
  signal(SIGTTOU, SIG_IGN);
  if (!background) tcsetpgrp(slave_, job);
  [[maybe_unused]] const ssize_t told = write(job_pipe_[1], &job, sizeof job);
  int status = 0;
  for (;;) {
    // Does not block, so that the loop can also serve requests, which it awaits for 10 ms a turn.
    // A job that is merely stopped is not reported here.
    const pid_t done = waitpid(job, &status, WNOHANG);
    if (done == job) break;
    pollfd ask{foreground_pipe_[0], POLLIN, 0};
    if (poll(&ask, 1, 10) > 0) {
      char byte = 0;
      if (read(foreground_pipe_[0], &byte, 1) == 1 && byte == kForegroundJob) {
        // The foreground comes first, so that the job is not continued while the terminal would
        // still stop it.
        tcsetpgrp(slave_, job);
        kill(-job, SIGCONT);
      } else if (byte == kForegroundLeader) {
        tcsetpgrp(slave_, getpgrp());
      }
    }
  }
  if (WIFSIGNALED(status)) {
    // The leader repeats the job's death by signal so that WaitExit sees it on its own child;
    // without the limit it could leave a second core file.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

void PseudoTerminal::Foreground() {
  [[maybe_unused]] const ssize_t n = write(foreground_pipe_[1], &kForegroundJob, 1);
}

void PseudoTerminal::TakeForeground() {
  [[maybe_unused]] const ssize_t n = write(foreground_pipe_[1], &kForegroundLeader, 1);
}

void PseudoTerminal::SignalJob(int signal_number) {
  if (job_ > 1) kill(-job_, signal_number);
}

// Asks the terminal for its foreground group at each call, so after TakeForeground the signal goes
// to the leader's group instead of the job's.
void PseudoTerminal::Signal(int signal_number) {
  const pid_t group = tcgetpgrp(master_);
  if (group > 1) kill(-group, signal_number);
}

// Pumps between looks at the child, because a program may be waiting for the answer to a query
// before it can end. An end by SIGTERM (15) returns 143 and sets `exit_signal_` to 15, which an
// ordinary exit with 143 leaves at 0.
std::optional<int> PseudoTerminal::WaitExit(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      // The id is reaped and may be reused, so the destructor must not signal it.
      child_ = -1;
      exit_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      Pump(std::chrono::milliseconds(30));
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    Pump(std::chrono::milliseconds(10), std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

// The caller must hold `mutex_`.
std::string PseudoTerminal::TakeArrived() {
  std::string chunk;
  chunk.swap(pending_);
  return chunk;
}

std::string PseudoTerminal::Pump(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string fed;
  for (;;) {
    std::string chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      arrived_.wait_for(lock, quiet, [this] { return !pending_.empty() || closed_; });
      chunk = TakeArrived();
    }
    // An empty chunk means `quiet` passed without output, or the program side is closed and all
    // was taken. The limit is looked at only after a chunk, so it ends the pumping of a program
    // that never falls quiet.
    if (chunk.empty()) return fed;
    // Done with the lock released, so the reader goes on collecting while the bytes are shown and
    // answered.
    vt_.Feed(chunk);
    fed += chunk;
    output_ += chunk;
    const std::string replies = vt_.TakeReplies();
    if (!replies.empty()) Type(replies);
    if (Clock::now() >= deadline) return fed;
  }
}

size_t PseudoTerminal::Discard() {
  std::lock_guard<std::mutex> lock(mutex_);
  return TakeArrived().size();
}

size_t PseudoTerminal::DiscardUntilQuiet(std::chrono::milliseconds quiet) {
  size_t total = 0;
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, quiet, [this] { return !pending_.empty() || closed_; });
    const size_t n = TakeArrived().size();
    if (n == 0) return total;
    total += n;
  }
}

bool PseudoTerminal::PumpUntil(const std::function<bool(const VirtualTerminal&)>& done,
                               std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Tested before the first Pump, so a screen that is already right returns at once.
  while (!done(vt_)) {
    if (Clock::now() >= deadline) return false;
    Pump(std::chrono::milliseconds(20), std::chrono::milliseconds(200));
  }
  return true;
}

void PseudoTerminal::Type(const std::string& bytes) {
  size_t done = 0;
  // A write may take only part of the bytes; on an error, as after HangUp, the rest is dropped.
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void PseudoTerminal::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The virtual terminal changes first, so that what the program redraws on SIGWINCH meets the new
  // size.
  vt_.Resize(rows, columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

}  // namespace hosts::testing
