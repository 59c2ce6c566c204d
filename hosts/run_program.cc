#include "hosts/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>

#include "hosts/headless/headless_host.h"
#include "hosts/host_options.h"
#include "hosts/machine_setup.h"
#include "hosts/screen_dump.h"
#include "hosts/screen_host.h"
#include "hosts/trace_line.h"
#include "runtime/core/interpreter.h"

#ifndef TEXTSTAGE_VERSION
#define TEXTSTAGE_VERSION "0.0.0"
#endif

namespace hosts {

namespace {

constexpr int kExitWrongOption = 2;
constexpr int kExitNoTerminal = 1;
constexpr int kExitInternalError = 1;

// The run a failed memory access must finish before the process aborts. The PC reports
// such an access through a plain function pointer from deep inside a service, so this one
// pointer, set only while a run lasts, is how the handler finds the host to put back.
struct ActiveRun {
  ScreenHost* host;
  pc::Machine* machine;
  const char* name;
};
ActiveRun* g_active_run = nullptr;

void OnViolation(const char* what, uint32_t address) {
  const char* name = "textstage";
  if (g_active_run != nullptr) {
    name = g_active_run->name;
    if (g_active_run->machine != nullptr) g_active_run->host->Finish(*g_active_run->machine);
  }
  std::fprintf(stderr, "%s: memory fault: %s at %05Xh\n", name, what, address);
  std::abort();
}

class ActiveRunGuard {
 public:
  explicit ActiveRunGuard(ActiveRun& run) {
    g_active_run = &run;
    pc::SetViolationHandler(OnViolation);
  }
  ~ActiveRunGuard() { g_active_run = nullptr; }
  ActiveRunGuard(const ActiveRunGuard&) = delete;
  ActiveRunGuard& operator=(const ActiveRunGuard&) = delete;
};

std::string BaseName(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "textstage";
  return std::filesystem::path(argv0).filename().string();
}

std::filesystem::path Executable(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", ec);
  return exe;
}

void PrintHelp(const std::string& name, const ProgramUsage& usage) {
  std::cout << HostOptionsHelp(name, std::string(usage.synopsis), std::string(usage.summary),
                               std::string(usage.words_help));
}

std::unique_ptr<ScreenHost> ChooseHost(const HostOptions& options, const std::string& name) {
  if (options.headless) return std::make_unique<HeadlessHost>(options.timeline);
  std::string error;
  std::unique_ptr<ScreenHost> host = MakeTerminalHost(options, &error);
  if (host == nullptr) {
    if (!error.empty()) std::cerr << name << ": " << error << '\n';
    std::cerr << name << ": needs a terminal (or --headless)\n";
  }
  return host;
}

void InstallTrace(rt::RuntimeState& rt) {
  rt.trace = [](const rt::RuntimeState& state, uint32_t line_number) {
    std::cerr << TraceLine(state, line_number);
  };
}

// The end of a run: its exit status and what to say on standard error once the host has
// put the terminal back.
struct RunEnd {
  int status = 0;
  std::string message;
};

RunEnd Interpret(ScreenHost& host, pc::Machine& m, const rt::ProgramAssembly& program, bool trace,
                 const std::string& name) {
  try {
    host.Attach(m);
    rt::RuntimeState rt;
    rt::InitRuntimeState(rt, program, m);
    if (trace) InstallTrace(rt);
    rt::RunInterpreter(rt);
  } catch (const pc::ProgramEnded& ended) {
    return {ended.code, ""};
  } catch (const HostStop& stop) {
    return {stop.status, stop.message};
  } catch (const std::exception& e) {
    // A fault of our own (no script can cause one); the terminal still goes back before
    // the message, and the status is that of a run that could not go on.
    return {kExitInternalError, name + ": internal error: " + e.what()};
  }
}

int RunOn(ScreenHost& host, pc::MachineConfig config, const rt::ProgramAssembly& program,
          const HostOptions& options, const std::string& name) {
  ActiveRun run{&host, nullptr, name.c_str()};
  ActiveRunGuard guard(run);
  pc::Machine m(std::move(config), host);
  run.machine = &m;
  const RunEnd end = Interpret(host, m, program, options.trace, name);
  host.Finish(m);
  if (!end.message.empty()) std::cerr << end.message << '\n';
  std::string error;
  if (!options.dump_file.empty() && !WriteDump(m, options.dump_file, error)) {
    std::cerr << name << ": " << error << '\n';
  }
  return end.status;
}

// Options and the loader; nothing when the run ends before it starts, with its status.
std::optional<int> Prepare(int argc, char** argv, std::string& name, const ProgramLoader& loader,
                           const ProgramUsage& usage, HostOptions& options,
                           rt::ProgramAssembly& program) {
  std::string error;
  if (!ParseHostOptions(argc, argv, options, error)) {
    std::cerr << name << ": " << error << '\n';
    return kExitWrongOption;
  }
  if (options.help) PrintHelp(name, usage);
  if (options.version && !options.help) std::cout << name << " " << TEXTSTAGE_VERSION << '\n';
  if (options.help || options.version) return 0;
  if (!loader(options.words, program, error)) {
    std::cerr << error << '\n';
    return kExitWrongOption;
  }
  if (program.name != nullptr && *program.name != '\0') name = program.name;
  return std::nullopt;
}

int RunWith(int argc, char** argv, std::string name, const ProgramLoader& loader,
            const ProgramUsage& usage, const DefaultDrive& default_drive) {
  HostOptions options;
  rt::ProgramAssembly program;
  if (const std::optional<int> status =
          Prepare(argc, argv, name, loader, usage, options, program)) {
    return *status;
  }
  if (options.drive.empty() && default_drive) options.drive = default_drive();
  pc::MachineConfig config;
  std::string error;
  if (!MakeMachineConfig(options, options.words, Executable(argv[0]), config, error)) {
    std::cerr << name << ": " << error << '\n';
    return kExitWrongOption;
  }
  std::unique_ptr<ScreenHost> host = ChooseHost(options, name);
  if (host == nullptr) return kExitNoTerminal;
  return RunOn(*host, std::move(config), program, options, name);
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramLoader& loader, const ProgramUsage& usage,
               const DefaultDrive& default_drive) {
  return RunWith(argc, argv, BaseName(argc > 0 ? argv[0] : nullptr), loader, usage, default_drive);
}

int RunProgram(int argc, char** argv, const rt::ProgramAssembly& program, const ProgramUsage& usage,
               const DefaultDrive& default_drive) {
  const std::string name = program.name != nullptr && *program.name != '\0'
                               ? program.name
                               : BaseName(argc > 0 ? argv[0] : nullptr);
  return RunWith(
      argc, argv, name,
      [&program](std::vector<std::string>&, rt::ProgramAssembly& out, std::string&) {
        out = program;
        return true;
      },
      usage, default_drive);
}

}  // namespace hosts
