/*
 * Takes a program from its command line to an exit status. ReadCommandLine parses the options and
 * answers help and version itself; the main RunProgram then has a loader fill in the program, and
 * either exports a web page or builds a machine, picks a host and hands both to RunOnHost. The
 * other two RunProgram forms join these steps for callers that have nothing to do between them.
 * Targets are checked against the run's inputs before a host is opened or a page exported, so a
 * refused command line ends with a message and a status while the terminal is still untouched.
 */
#include "hosts/run_program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "hosts/headless/headless_host.h"
#include "hosts/machine_setup.h"
#include "hosts/output_targets.h"
#include "hosts/run_on_host.h"
#include "hosts/standard_descriptors.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/terminal_signals.h"
#include "pc/cp437.h"
#include "textstage_version.h"

namespace hosts {

namespace {

constexpr int kExitWrongOption = 2;
constexpr int kExitNoTerminal = 1;

// A message on standard error. Messages quote the user's words, file names and script
// text, so any control character in them is written by name, never sent to the terminal.
void Complain(const std::string& message) {
  std::fprintf(stderr, "%s\n", pc::ShowableText(message).c_str());
}

// The last part of the path the program was started by: /usr/bin/demo gives demo. A null or empty
// argv[0] gives the fixed name.
std::string BaseName(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "textstage";
  return std::filesystem::path(argv0).filename().string();
}

void PrintHelp(const std::string& name, const ProgramUsage& usage) {
  std::fputs(HostOptionsHelp(pc::ShowableText(name), std::string(usage.synopsis),
                             std::string(usage.summary), std::string(usage.words_help), usage.own)
                 .c_str(),
             stdout);
}

// Null means no terminal could be had, and the reason has already been told; the caller only has
// to return a status. A headless host is never null.
std::unique_ptr<ScreenHost> ChooseHost(const HostOptions& options, const std::string& name) {
  if (options.headless) {
    return std::make_unique<HeadlessHost>(options.timeline, nullptr, options.max_busy_lines,
                                          PictureOptions{options.blink});
  }
  std::string error;
  std::unique_ptr<ScreenHost> host = TerminalHost::Open(TerminalConfigOf(options), &error);
  if (host == nullptr) {
    if (!error.empty()) Complain(name + ": " + error);
    Complain(name + ": needs a terminal (or --headless)");
  }
  return host;
}

// --web: the page instead of a run.
// `options` are the command line's with the words that the loader left.
int ExportPage(const HostOptions& options, const ProgramUsage& usage, const std::string& name,
               const rt::ProgramAssembly& program, const std::filesystem::path& executable,
               const std::string& drive) {
  WebExport page{name, &program, executable, drive, usage.web_whole_drive, {}, {}};
  if (usage.web_page != nullptr) page.page_template = usage.web_page();
  if (usage.script_files != nullptr) page.script_files = usage.script_files(program.image);
  // Carried files stand in for a drive, so they are left out when the user named one with --drive.
  if (options.drive.empty()) page.carried_files = usage.carried_files;
  std::string error;
  if (!CheckOutputTargets(options, {program.script_file, executable.string(), drive}, error)) {
    Complain(name + ": " + error);
    return kExitWrongOption;
  }
  return ExportWebPage(options, page);
}

}  // namespace

// An empty result means go on to the run; a number is the exit status of a process that is already
// done. `line` keeps pointers to `usage` and argv[0], so both must outlive it.
std::optional<int> ReadCommandLine(int argc, char** argv, const ProgramUsage& usage,
                                   CommandLine& line) {
  // Comes before any file is opened: POSIX gives a new file the lowest free descriptor, so with
  // standard error closed a file could become descriptor 2 and receive the messages.
  OpenClosedStandardDescriptors();
  line.usage = &usage;
  line.argv0 = argc > 0 ? argv[0] : nullptr;
  // A name the caller set beforehand wins over the one from argv[0].
  if (line.name.empty()) line.name = BaseName(line.argv0);
  std::string error;
  if (!ParseHostOptions(argc, argv, line.options, error, usage.own)) {
    Complain(line.name + ": " + error);
    return kExitWrongOption;
  }
  const HostOptions& options = line.options;
  if (options.help) PrintHelp(line.name, usage);
  if (options.version && !options.help) {
    std::printf("%s %s\n", pc::ShowableText(line.name).c_str(), textstage::kVersion);
  }
  if (options.help || options.version) return 0;
  return std::nullopt;
}

int RunProgram(const CommandLine& line, const ProgramLoader& loader,
               const DefaultDrive& default_drive, const CarriedDrive& carried) {
  // A copy, because the loader may take its own words out of `words`; what it leaves is passed on
  // to MakeMachineConfig.
  HostOptions options = line.options;
  std::string name = line.name;
  rt::ProgramAssembly program;
  std::string error;
  if (!loader(options.words, program, error)) {
    // The loader's message is printed as it stands, without the program's name in front, unlike
    // the other errors here.
    Complain(error);
    return kExitWrongOption;
  }
  const bool named_by_file = line.usage != nullptr && line.usage->named_by_file;
  if (!named_by_file && program.name != nullptr && *program.name != '\0') name = program.name;
  const std::string folder = default_drive ? default_drive() : "";
  const std::filesystem::path executable = ExecutableOf(program, line.argv0);
  if (!options.web_file.empty()) {
    return ExportPage(options, *line.usage, name, program, executable, DriveOf(options, folder));
  }
  if (!options.with_folders.empty()) {
    Complain(name + ": --with goes with --web");
    return kExitWrongOption;
  }
  pc::MachineConfig config;
  const RunInputs inputs{program.script_file, executable.string(), DriveOf(options, folder)};
  // The order matters for the message: both calls report through `error`, and the targets are
  // checked only once the configuration has been made.
  if (!MakeMachineConfig(options, options.words, executable, config, error, folder) ||
      !CheckOutputTargets(options, inputs, error)) {
    Complain(name + ": " + error);
    return kExitWrongOption;
  }
  // The carried drive replaces the configured one only when --drive is absent and `carried` really
  // returns a drive; on null the configured drive stays.
  if (options.drive.empty() && carried) {
    if (std::unique_ptr<pc::Drive> drive = carried()) config.drive = std::move(drive);
  }
  std::unique_ptr<ScreenHost> host = ChooseHost(options, name);
  if (host == nullptr) return kExitNoTerminal;
  // Made after the host, which alone knows whether standard error is the terminal it draws on.
  HeldStderr err(host->stderr_is_screen());
  const int status =
      RunOnHost(*host, program, std::move(config), {&options, name, &err, {}, inputs}).status();
  // Read before the reset below destroys the host. The host must go first, since a process ended
  // by a signal runs no destructors, and a terminal host would not get to clean up.
  const int signal_number = host->ending_signal();
  host.reset();
  if (signal_number != 0) {
    // The parent sees the signal: the process ends by its default action.
    std::fflush(nullptr);
    // Death by a signal also skips the flushing of stdio buffers that a normal exit does, hence
    // the flush just before.
    EndBySignal(signal_number);
  }
  return status;
}

int RunProgram(int argc, char** argv, const ProgramLoader& loader, const ProgramUsage& usage,
               const DefaultDrive& default_drive) {
  CommandLine line;
  if (const std::optional<int> status = ReadCommandLine(argc, argv, usage, line)) return *status;
  return RunProgram(line, loader, default_drive);
}

int RunProgram(int argc, char** argv, const rt::ProgramAssembly& program, const ProgramUsage& usage,
               const DefaultDrive& default_drive) {
  CommandLine line;
  // Set before the command line is read, so that option errors, help and the version already use
  // the program's own name.
  if (program.name != nullptr && *program.name != '\0') line.name = program.name;
  if (const std::optional<int> status = ReadCommandLine(argc, argv, usage, line)) return *status;
  return RunProgram(
      line,
      [&program](std::vector<std::string>&, rt::ProgramAssembly& out, std::string&) {
        // The program is already built, so this loader takes no words, leaving them all in the
        // options, and cannot fail.
        out = program;
        return true;
      },
      default_drive);
}

}  // namespace hosts
