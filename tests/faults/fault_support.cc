/*
 * Gives the fault tests their tools: machine faults turned into exceptions, DOS allocations
 * refused on demand, programs run in a child process, and temporary directories that delete
 * themselves. A program's output goes to files in such a directory and is read back once the child
 * has ended. Screen dumps are split into rows for comparison.
 */
#include "tests/faults/fault_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "runtime/core/platform.h"

namespace faults {

namespace {

constexpr uint16_t kNotEnoughMemory = 8;
constexpr int kDumpRows = 25;

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged while
// they are used. execve needs the closing null.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// In the child: standard input from /dev/null, the outputs to the files, then the program.
[[noreturn]] void Exec(std::vector<std::string> argv, std::vector<std::string> env,
                       const std::string& directory, const std::string& out,
                       const std::string& err) {
  const int in = open("/dev/null", O_RDONLY);
  const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
      chdir(directory.c_str()) != 0) {
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(127);
  }
  const std::vector<char*> args = Pointers(argv);
  const std::vector<char*> environment = Pointers(env);
  execve(args[0], args.data(), environment.data());
  _exit(127);
}

}  // namespace

void ThrowMemoryFaults(pc::testing::ManualHost& host) {
  host.on_fault = [](const char* what, uint32_t address) { throw MemoryFault{what, address}; };
}

AllocationRefuser::AllocationRefuser(pc::Machine& m, int refuse)
    : calls_(std::make_shared<int>(0)) {
  // Fetched before the hook goes in; read later, it would be the hook, which would then call
  // itself.
  const pc::FarPtr dos = rt::platform::GetVector(m, pc::kIntDos);
  const pc::FarPtr hook = m.RegisterHandler(
      m.PspSegment(), [dos, refuse, calls = calls_](pc::Machine& machine, pc::Regs& r) {
        // Only function 48h counts. With refuse = 2 the first allocation passes, the second fails
        // and later ones pass again; 0 refuses none.
        if (r.ah() == 0x48 && ++*calls == refuse) {
          r.carry = true;
          r.ax = kNotEnoughMemory;
          r.bx = 0;
          return;
        }
        machine.CallFar(dos, r);
      });
  rt::platform::SetVector(m, pc::kIntDos, hook);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& directory) {
  const TempDir outputs;
  const std::string out = outputs.path() + "/out";
  const std::string err = outputs.path() + "/err";
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) Exec(argv, env, directory, out, err);
  int wstatus = 0;
  if (waitpid(child, &wstatus, 0) != child) throw std::runtime_error("waitpid failed");
  ProcessResult result;
  // A child killed by a signal reports 128 plus its number, so signal 11 gives 139.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  return result;
}

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "textstage-faults-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the path is taken only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& contents) const {
  const std::string path = path_ + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of the statement, so the contents are written out
  // before the path is returned.
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

std::string TempDir::Read(const std::string& name) const { return ReadAll(path_ + "/" + name); }

// Skips the first line and takes the next 25; a shorter dump gives no rows at all.
std::vector<std::string> DumpRows(const std::string& dump) {
  std::istringstream in(dump);
  std::string line;
  std::vector<std::string> rows;
  if (!std::getline(in, line)) return rows;
  while (static_cast<int>(rows.size()) < kDumpRows && std::getline(in, line)) rows.push_back(line);
  if (static_cast<int>(rows.size()) != kDumpRows) rows.clear();
  return rows;
}

}  // namespace faults
