// For the tests and benchmarks: a pseudo-terminal whose far end is a VirtualTerminal. A
// thread collects what the program side writes, so a program (or a screen in the test's
// own process) never blocks on a full terminal; Pump hands it to the virtual terminal, and
// Discard only counts it (for a benchmark of what a screen writes).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/testing/terminal_vterm.h"

namespace hosts::testing {

class PseudoTerminal {
 public:
  // `utf8` false: the terminal end takes a single-byte set (VirtualTerminal's).
  PseudoTerminal(int rows, int columns, bool utf8 = true);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The program side as a stream, for a screen opened in the test's own process.
  std::FILE* OpenProgramSide();
  int program_fd() const { return slave_; }
  // Runs `argv` with the program side as its controlling terminal and standard input,
  // output and error (unless `stdout_file` names a file for standard output). `env` entries
  // (NAME=value) replace or extend the environment. With `as_job` a session leader waits
  // for the program, which runs in a process group of its own, as under a shell with job
  // control (so that it can be stopped). Returns the process id of the child.
  pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& stdout_file = "", bool as_job = false);
  // As Spawn with `as_job`, but the job starts in the background, as `PROGRAM &` does.
  pid_t SpawnInBackground(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env);
  // The background job is brought to the foreground and continued, as `fg` does.
  void Foreground();
  // The session leader takes the foreground back, as a shell does when its job stops.
  void TakeForeground();
  // Sends a signal to the terminal's foreground process group: the program.
  void Signal(int signal_number);
  // Sends a signal to the job's process group, in the foreground or not.
  void SignalJob(int signal_number);
  // The job's process group (its first process), once spawned as a job.
  pid_t job() const { return job_; }
  // Waits for the child; its exit status, 128 + n for a signal, nothing on a time-out.
  std::optional<int> WaitExit(std::chrono::milliseconds limit);
  // The signal that ended the child, as its parent saw it (0: it exited).
  int exit_signal() const { return exit_signal_; }

  // Feeds what has arrived to the virtual terminal once `quiet` passed without more (or
  // `limit` in all); answers its queries. Returns the bytes fed.
  std::string Pump(std::chrono::milliseconds quiet = std::chrono::milliseconds(60),
                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // Pumps until `done` holds for the virtual terminal; false after `limit`.
  bool PumpUntil(const std::function<bool(const VirtualTerminal&)>& done,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // Throws away what has arrived without showing it to the virtual terminal (which so
  // answers no query); the bytes thrown away.
  size_t Discard();
  // Discards until `quiet` passed without more (the pseudo-terminal passes writes on
  // asynchronously), or until nobody holds the program side; the bytes thrown away.
  size_t DiscardUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(20));
  // Bytes typed at the terminal.
  void Type(const std::string& bytes);
  // A new size, as a window manager gives it (the program gets SIGWINCH).
  void Resize(int rows, int columns);
  // The terminal goes away, as when its window is closed.
  void HangUp();

  VirtualTerminal& vt() { return vt_; }
  const std::string& output() const { return output_; }  // everything fed so far
  void ForgetOutput() { output_.clear(); }
  pid_t child() const { return child_; }

 private:
  void Collect();
  void StopReader();
  void RunAsJob(bool background);
  pid_t SpawnJob(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& stdout_file, bool as_job, bool background);
  std::string TakeArrived();

  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  pid_t job_ = -1;
  int exit_signal_ = 0;
  int job_pipe_[2] = {-1, -1};         // the session leader tells the job's process id
  int foreground_pipe_[2] = {-1, -1};  // the test asks the leader for `fg`
  VirtualTerminal vt_;
  std::string output_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string pending_;
  bool closed_ = false;
  int stop_pipe_[2] = {-1, -1};
  std::thread reader_;
};

}  // namespace hosts::testing
