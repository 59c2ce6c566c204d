/*
 * Builds the emulated PC's configuration from the parsed host options and the state of the host
 * process. MakeMachineConfig settles the drive's root first and returns false before it has
 * written to the config, so a failed call leaves the caller's config as it was. After that it
 * fills the fields, and the helpers supply the clock, the program's DOS path and the environment.
 * Text stays in the host's encoding until the last step, where it is converted to code page 437.
 */
#include "hosts/machine_setup.h"

#include <unistd.h>

#include <cctype>
#include <ctime>
#include <system_error>

#include "pc/cp437.h"

extern char** environ;

namespace hosts {

namespace {

namespace fs = std::filesystem;

// Works byte by byte on the host's string, before the conversion to code page 437. The cast
// matters: toupper is undefined for a negative char, which a byte above 7Fh can be.
std::string DosName(const std::string& name) {
  std::string upper;
  for (char c : name)
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return upper;
}

// `path` below `root`, or nothing when it lies outside.
std::optional<fs::path> InsideRoot(const fs::path& path, const fs::path& root) {
  const fs::path relative = pc::ResolvedPath(path).lexically_relative(pc::ResolvedPath(root));
  // The first component is compared, not a string prefix: /disk/bin/x below /disk gives bin/x,
  // while /diskette/x gives ../diskette/x and counts as outside. The empty test must come first,
  // since an empty path has no first component to read.
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  return relative;
}

// The host's strings are UTF-8; DOS gets them in its own character set, as scripts are.
std::vector<std::string> InCodePage437(const std::vector<std::string>& strings) {
  std::vector<std::string> converted;
  converted.reserve(strings.size());
  for (const std::string& s : strings) converted.push_back(pc::Utf8ToCp437(s));
  return converted;
}

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> strings;
  // The array ends with a null entry, and environ itself can be null once the environment has been
  // cleared.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    strings.emplace_back(*entry);
  }
  return InCodePage437(strings);
}

}  // namespace

std::string DosProgramPath(const fs::path& executable, const fs::path& drive_root) {
  std::string dos = "C:";
  if (const std::optional<fs::path> inside = InsideRoot(executable, drive_root)) {
    for (const fs::path& part : *inside) dos += "\\" + DosName(part.string());
  } else {
    dos += "\\" + DosName(executable.filename().string());
  }
  return dos;
}

ClockStart LocalClockStart() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // 13:30:15 is 810 minutes, so 48615 seconds; as microseconds that no longer fits 32 bits, hence
  // int64_t.
  const int64_t seconds = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, seconds * 1000000};
}

fs::path ExecutableOf(const rt::ProgramAssembly& program, const char* argv0) {
  if (!program.program_file.empty()) return program.program_file;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // A bare argv0 is placed in the current directory; PATH is not searched.
  if (ec) exe = fs::absolute(argv0 != nullptr ? argv0 : "", ec);
  return exe;
}

std::string DriveOf(const HostOptions& options, const std::string& default_drive) {
  return options.drive.empty() ? default_drive : options.drive;
}

bool MakeMachineConfig(const HostOptions& options, const std::vector<std::string>& words,
                       const fs::path& executable, pc::MachineConfig& config, std::string& error,
                       const std::string& default_drive) {
  std::error_code ec;
  const std::string drive = DriveOf(options, default_drive);
  // A current directory that was removed has no path; with a drive, the program then
  // starts in the drive's root.
  const fs::path cwd = fs::current_path(ec);
  // Tests ec from current_path, so it must run before is_directory reuses the variable.
  if (ec && drive.empty()) {
    error = "the current directory no longer exists (give the drive with --drive DIR)";
    return false;
  }
  const fs::path root = drive.empty() ? cwd : fs::path(drive);
  if (!fs::is_directory(root, ec)) {
    if (!options.drive.empty()) {
      error = "--drive " + root.string() + ": not a directory";
    } else {
      error = "drive C:, the folder " + root.string() +
              (fs::exists(root, ec) ? ", is not a directory" : ", no longer exists");
    }
    return false;
  }
  const ClockStart clock = options.clock_start.value_or(LocalClockStart());
  config.mono = options.mono;
  const MouseMode mouse = MouseModeOf(options);
  config.mouse = mouse != MouseMode::kOff;
  config.pointer = mouse == MouseMode::kClick ? pc::PointerKind::kUsers : pc::PointerKind::kPushed;
  config.memory_kb = options.memory_kb;
  config.start_date = clock.date;
  config.start_time_us = clock.time_us;
  // cwd is empty when current_path failed, and root then stands in as the starting directory.
  config.drive = pc::MakeHostDrive(root, cwd.empty() ? root : cwd);
  config.program_path = pc::Utf8ToCp437(DosProgramPath(executable, root));
  config.environment = HostEnvironment();
  config.words = InCodePage437(words);
  return true;
}

}  // namespace hosts
