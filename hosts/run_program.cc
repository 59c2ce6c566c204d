#include "hosts/run_program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>

#include "hosts/headless/headless_host.h"
#include "hosts/host_options.h"
#include "hosts/machine_setup.h"
#include "hosts/pictures/cast_recorder.h"
#include "hosts/pictures/screen_files.h"
#include "hosts/output_file.h"
#include "hosts/output_targets.h"
#include "hosts/screen_dump.h"
#include "hosts/screen_host.h"
#include "hosts/standard_descriptors.h"
#include "hosts/terminal/terminal_signals.h"
#include "hosts/trace_line.h"
#include "hosts/warning_report.h"
#include "pc/cp437.h"
#include "runtime/core/run.h"
#include "textstage_version.h"

namespace hosts {

namespace {

constexpr int kExitWrongOption = 2;
constexpr int kExitNoTerminal = 1;
constexpr int kExitInternalError = 1;

// A message on standard error. Messages quote the user's words, file names and script
// text, so any control character in them is written by name, never sent to the terminal.
void Complain(const std::string& message) {
  std::fprintf(stderr, "%s\n", pc::ShowableText(message).c_str());
}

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
  std::fputs(HostOptionsHelp(pc::ShowableText(name), std::string(usage.synopsis),
                             std::string(usage.summary), std::string(usage.words_help),
                             usage.script_runner)
                 .c_str(),
             stdout);
}

std::unique_ptr<ScreenHost> ChooseHost(const HostOptions& options, const std::string& name) {
  if (options.headless) {
    return std::make_unique<HeadlessHost>(options.timeline, nullptr, options.max_busy_lines,
                                          PictureOptions{options.blink});
  }
  std::string error;
  std::unique_ptr<ScreenHost> host = MakeTerminalHost(options, &error);
  if (host == nullptr) {
    if (!error.empty()) Complain(name + ": " + error);
    Complain(name + ": needs a terminal (or --headless)");
  }
  return host;
}

// Days from 1970-01-01 to the date (proleptic Gregorian).
int64_t DaysSinceEpoch(const pc::Date& d) {
  const int y = d.year - (d.month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return int64_t{era} * 146097 + day_of_era - 719468;
}

// The host wrapped in a recorder of the run. A headless recording's start is the virtual
// clock's (so the same run gives the same file); a terminal's is now.
std::unique_ptr<ScreenHost> Recorded(std::unique_ptr<ScreenHost> host, const HostOptions& options,
                                     const pc::MachineConfig& config, const std::string& name) {
  CastSettings settings;
  settings.idle_limit_us = options.idle_time_limit_us;
  settings.blink = options.blink;
  settings.timestamp = options.headless ? DaysSinceEpoch(config.start_date) * 86400 +
                                              config.start_time_us / 1000000
                                        : static_cast<int64_t>(std::time(nullptr));
  return std::make_unique<RecordingHost>(
      std::move(host), std::make_unique<CastRecorder>(options.record_file, settings), name);
}

void InstallTrace(rt::RuntimeState& rt, std::FILE* out) {
  rt.trace = [out](const rt::RuntimeState& state, uint32_t line_number) {
    std::fputs(TraceLine(state, line_number).c_str(), out);
  };
}

// The trace, when standard error is the terminal the host draws on: held in a temporary
// file until the terminal is put back, then written out (a redirected standard error
// gets it as it happens).
std::FILE* HeldTrace(const ScreenHost& host, bool trace) {
  if (!trace || !host.stderr_is_screen()) return nullptr;
  return std::tmpfile();
}

void WriteHeldTrace(std::FILE* held) {
  if (held == nullptr) return;
  std::rewind(held);
  char buffer[8192];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, held)) > 0) std::fwrite(buffer, 1, n, stderr);
  std::fclose(held);
}


// The run on `host`; a fault of our own (no script can cause one) ends it with the status of
// a run that could not go on, and its message goes out once the host has put the terminal
// back.
rt::RunEnd Interpret(ScreenHost& host, rt::ProgramRun& run, bool trace, std::FILE* held_trace,
                     const rt::RunWarnings* warnings, const std::string& name) {
  try {
    host.Attach(run.machine());
    if (trace) InstallTrace(run.state(), held_trace != nullptr ? held_trace : stderr);
    run.state().warnings = warnings;
    return run.Run();
  } catch (const std::exception& e) {
    return {kExitInternalError, name + ": internal error: " + e.what(), true};
  }
}

int RunOn(ScreenHost& host, pc::MachineConfig config, const rt::ProgramAssembly& program,
          const HostOptions& options, const std::string& name) {
  host.set_program_name(name);
  rt::ProgramRun run(program, std::move(config), host);
  std::FILE* held_trace = HeldTrace(host, options.trace);
  // Warnings, like the trace, wait until the terminal is put back when standard error is
  // the terminal the host draws on.
  WarningReport warnings(program.script_file.empty() ? name : program.script_file,
                         host.stderr_is_screen());
  const rt::RunEnd end = Interpret(host, run, options.trace, held_trace,
                                   options.warn ? warnings.hooks() : nullptr, name);
  host.Finish(run.machine());
  WriteHeldTrace(held_trace);
  warnings.Flush();
  if (!end.message.empty()) Complain(end.message);
  std::string error;
  bool output_failed = host.OutputFailed();
  if (!options.dump_file.empty() &&
      !WriteScreenFile(run.machine(), options.dump_file, PictureOptions{options.blink}, error)) {
    Complain(name + ": " + error);
    output_failed = true;
  }
  return output_failed && !end.host_stop ? kOutputFailedStatus : end.status;
}

// Options and the loader; nothing when the run ends before it starts, with its status.
std::optional<int> Prepare(int argc, char** argv, std::string& name, const ProgramLoader& loader,
                           const ProgramUsage& usage, HostOptions& options,
                           rt::ProgramAssembly& program) {
  std::string error;
  if (!ParseHostOptions(argc, argv, options, error)) {
    Complain(name + ": " + error);
    return kExitWrongOption;
  }
  if (options.help) PrintHelp(name, usage);
  if (options.version && !options.help) {
    std::printf("%s %s\n", pc::ShowableText(name).c_str(), textstage::kVersion);
  }
  if (options.help || options.version) return 0;
  if (const std::optional<std::string> runner_option = ScriptRunnerOption(options);
      runner_option && !usage.script_runner) {
    Complain(name + ": " + *runner_option + " is an option of scriptrt (see --help)");
    return kExitWrongOption;
  }
  if (!loader(options.words, program, error)) {
    Complain(error);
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
  if (!options.web_file.empty()) {
    WebExport page{name, &program, {}, options.drive, usage.web_whole_drive, {}, {}};
    page.executable = program.program_file.empty() ? Executable(argv[0])
                                                   : std::filesystem::path(program.program_file);
    if (usage.web_page != nullptr) page.page_template = usage.web_page();
    if (usage.script_files != nullptr) page.script_files = usage.script_files(program.image);
    std::string error;
    if (!CheckOutputTargets(options, {program.script_file, page.executable.string(), options.drive},
                            error)) {
      Complain(name + ": " + error);
      return kExitWrongOption;
    }
    return ExportWebPage(options, page);
  }
  if (!options.with_folders.empty()) {
    Complain(name + ": --with goes with --web");
    return kExitWrongOption;
  }
  pc::MachineConfig config;
  std::string error;
  const std::filesystem::path executable = program.program_file.empty()
                                               ? Executable(argv[0])
                                               : std::filesystem::path(program.program_file);
  if (!MakeMachineConfig(options, options.words, executable, config, error) ||
      !CheckOutputTargets(options, {program.script_file, executable.string(), options.drive},
                          error)) {
    Complain(name + ": " + error);
    return kExitWrongOption;
  }
  std::unique_ptr<ScreenHost> host = ChooseHost(options, name);
  if (host == nullptr) return kExitNoTerminal;
  if (!options.record_file.empty()) host = Recorded(std::move(host), options, config, name);
  const int status = RunOn(*host, std::move(config), program, options, name);
  const int signal_number = host->ending_signal();
  host.reset();
  if (signal_number != 0) {
    // The parent sees the signal: the process ends by its default action.
    std::fflush(nullptr);
    EndBySignal(signal_number);
  }
  return status;
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramLoader& loader, const ProgramUsage& usage,
               const DefaultDrive& default_drive) {
  OpenClosedStandardDescriptors();
  return RunWith(argc, argv, BaseName(argc > 0 ? argv[0] : nullptr), loader, usage, default_drive);
}

int RunProgram(int argc, char** argv, const rt::ProgramAssembly& program, const ProgramUsage& usage,
               const DefaultDrive& default_drive) {
  OpenClosedStandardDescriptors();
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
