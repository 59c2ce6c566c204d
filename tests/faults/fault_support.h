// What the fault tests share: a DOS that refuses a chosen memory
// allocation, memory faults of the emulated PC reported as exceptions, and the project's
// programs run as processes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/testing/manual_host.h"
#include "runtime/core/runtime_state.h"

namespace faults {

// An access of the emulated PC outside its memory.
struct MemoryFault {
  std::string what;
  uint32_t address;
};

// From now on such an access on `host`'s machine throws MemoryFault (instead of aborting
// the test binary), so a test can report it and go on.
void ThrowMemoryFaults(pc::testing::ManualHost& host);

// Hooks INT 21h so that the `refuse`-th memory allocation (function 48h) made from now on
// fails as DOS fails one it cannot meet: carry set, AX 8, BX 0 (0: refuse none). Every
// other call goes on to DOS. Lives as long as the machine.
class AllocationRefuser {
 public:
  AllocationRefuser(pc::Machine& m, int refuse);
  int calls() const { return *calls_; }

 private:
  std::shared_ptr<int> calls_;
};

// A program run as a process.
struct ProcessResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

// Runs `argv` (argv[0] a path) in `directory` with exactly the environment `env`
// (NAME=value strings), standard input from /dev/null, and collects its output.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& directory);

// A fresh directory under the system's temporary one, removed with its contents when the
// object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `contents` to `name` inside the directory; returns its path.
  std::string Write(const std::string& name, const std::string& contents) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

// The 25 character rows of a screen dump (UTF-8), or none when it has no such rows.
std::vector<std::string> DumpRows(const std::string& dump);

}  // namespace faults
