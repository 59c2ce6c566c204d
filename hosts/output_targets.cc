/*
 * Turns the options of a run into a list of targets, each with its label, its source and the
 * identity of its file, then tests each target against the run's inputs and after that the targets
 * against one another. The first problem found ends the check and becomes the one-line error.
 * Identities are taken once, when the list is built, so the pair loop compares stored values.
 * Files are looked at here but never created or written.
 */
#include "hosts/output_targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "hosts/output_file.h"
#include "hosts/pictures/screens_writer.h"

namespace hosts {

namespace {

namespace fs = std::filesystem;

// A file as the checks compare it.
struct Identity {
  // Two targets with this set are the same one, whatever descriptor 1 is open on.
  bool standard_output = false;
  bool exists = false;
  bool regular = false;
  // These two mean something only when `exists` is set; together they identify a file whichever
  // name or hard link led to it.
  dev_t device = 0;
  ino_t inode = 0;
  fs::path resolved;  // links and dots resolved, as far as the file exists
};

Identity IdentityOf(const std::string& path) {
  Identity id;
  id.standard_output = IsStandardOutput(path);
  // This link leads to what descriptor 1 is open on, so with standard output appended to s.script,
  // "-" takes on the identity of s.script.
  const std::string seen = id.standard_output ? "/proc/self/fd/1" : path;
  struct stat status = {};
  // stat follows links, so a symbolic link gets the identity of the file behind it. When stat
  // fails the defaults stay and the target counts as not existing.
  if (stat(seen.c_str(), &status) == 0) {
    id.exists = true;
    id.regular = S_ISREG(status.st_mode);
    id.device = status.st_dev;
    id.inode = status.st_ino;
  }
  std::error_code ec;
  // Resolves the part of the path that exists and tidies the rest, so a new file gets one form
  // however it is spelled.
  id.resolved = fs::weakly_canonical(fs::absolute(seen, ec), ec);
  if (ec) id.resolved = fs::absolute(seen, ec).lexically_normal();
  return id;
}

// Two names of one file. Devices and FIFOs may take several outputs (two dumps into
// /dev/null harm nothing); standard output may not.
bool Same(const Identity& a, const Identity& b) {
  if (a.standard_output && b.standard_output) return true;
  // One existing and one missing file cannot be the same; past this line both exist or both do
  // not.
  if (a.exists != b.exists) return false;
  // A file still to be made has no inode, so a.txt and drive/../a.txt meet by their resolved
  // paths.
  if (!a.exists) return a.resolved == b.resolved;
  return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
}

// An empty `input` means the run has none of that kind, and a target that does not exist yet
// cannot be what the run reads.
bool IsFile(const Identity& target, const std::string& input) {
  return !input.empty() && target.exists && Same(target, IdentityOf(input));
}

// Compares whole path components, so /a/drive2/x is not inside /a/drive. All of `folder` must
// match and something of `file` must be left over, so the folder itself does not count. Both paths
// must be resolved beforehand.
bool Inside(const fs::path& file, const fs::path& folder) {
  auto [folder_end, file_part] =
      std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return folder_end == folder.end() && file_part != file.end();
}

// A file an earlier run wrote: a text dump, a PNG picture, an HTML page of a screen, a
// recording; or an empty file. Only the first bytes are read.
bool IsEarlierOutput(const fs::path& file) {
  // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A file that cannot be opened or read is not recognised, and Problem then refuses to replace
  // it.
  if (fd < 0) return false;
  std::array<char, 512> buffer{};
  const ssize_t n = read(fd, buffer.data(), buffer.size());
  close(fd);
  if (n < 0) return false;
  const std::string_view head(buffer.data(), static_cast<size_t>(n));
  constexpr std::string_view kStarts[] = {"screen mode=", "\x89PNG\r\n\x1A\n", "{\"version\": 2",
                                          "GIF89a", "%PDF-"};
  // The doctype alone is not enough: one of the two titles must also lie within the bytes read, so
  // a page of the user's own is kept.
  return head.empty() ||
         std::ranges::any_of(kStarts, [head](std::string_view s) { return head.starts_with(s); }) ||
         (head.starts_with("<!DOCTYPE html>") &&
          (head.find("<title>Text screen</title>") != std::string_view::npos ||
           head.find("<title>Screens of a run</title>") != std::string_view::npos));
}

// The terminal host draws on the controlling terminal.
bool StdoutIsTheTerminal() {
  // isatty would accept any terminal; equal session ids show that it is the controlling terminal
  // of this process's session.
  return isatty(STDOUT_FILENO) != 0 && tcgetsid(STDOUT_FILENO) == getsid(0);
}

// The option a target comes from. Only dump: tokens may repeat a file among themselves.
enum class Source : uint8_t { kDump, kRecord, kScreens, kToken, kWeb };

struct Target {
  std::string label;  // "--dump FILE", "dump:FILE (--keys)"
  std::string path;
  Source source;
  Identity identity;
};

// The order of the list decides which target is named first in a clash message.
std::vector<Target> TargetsOf(const HostOptions& options) {
  std::vector<Target> targets;
  for (const std::string& file : options.dump_files) {
    targets.push_back({"--dump " + file, file, Source::kDump, {}});
  }
  for (const std::string& file : options.record_files) {
    targets.push_back({"--record " + file, file, Source::kRecord, {}});
  }
  // The parse message goes unused: a --screens value that yields no target adds nothing to the
  // list.
  std::string ignored;
  if (const std::optional<ScreensTarget> screens = ParseScreensTarget(options.screens, ignored)) {
    // The index path is not what the user typed, so the label shows it in brackets; a PDF is
    // already named by the option.
    const bool pdf = screens->form == ScreensTarget::Form::kPdf;
    const std::string file = pdf ? screens->pdf : screens->IndexPath();
    targets.push_back({"--screens " + options.screens + (pdf ? "" : " (" + file + ")"),
                       file,
                       Source::kScreens,
                       {}});
  }
  if (!options.web_file.empty()) {
    targets.push_back({"--web " + options.web_file, options.web_file, Source::kWeb, {}});
  }
  // The timeline is headless only.
  if (options.headless) {
    for (const TimelineEvent& event : options.timeline.events) {
      if (event.action == TimelineAction::kDump) {
        targets.push_back({"dump:" + event.file + " (--keys)", event.file, Source::kToken, {}});
      }
    }
  }
  for (Target& target : targets) target.identity = IdentityOf(target.path);
  return targets;
}

// What is wrong with `target` on its own; empty when nothing.
std::string Problem(const Target& target, const HostOptions& options, const RunInputs& inputs,
                    const fs::path& drive) {
  const Identity& id = target.identity;
  if (id.standard_output && target.source == Source::kRecord && !options.headless &&
      StdoutIsTheTerminal()) {
    return "standard output is the terminal the run draws on (redirect it, or name a file)";
  }
  // The script and the program come before the drive test, so they get their own message even when
  // they lie in the drive.
  if (IsFile(id, inputs.script_file)) return "that is the script the run reads";
  if (IsFile(id, inputs.program_file)) return "that is the program file the run reads";
  if (id.exists && id.regular && !drive.empty() && Inside(id.resolved, drive) &&
      !IsEarlierOutput(id.resolved)) {
    return "that is a file of drive C: (" + drive.string() + "), which the run reads";
  }
  return "";
}

}  // namespace

bool CheckOutputTargets(const HostOptions& options, const RunInputs& inputs, std::string& error) {
  const std::vector<Target> targets = TargetsOf(options);
  if (targets.empty()) return true;  // nothing to check: the drive's path is not looked up
  std::error_code ec;
  // An empty drive stands for the current folder here.
  const fs::path drive = fs::canonical(inputs.drive.empty() ? "." : inputs.drive, ec);
  for (const Target& target : targets) {
    // When the drive cannot be resolved, the empty path switches off the drive test and the others
    // still apply.
    if (const std::string problem = Problem(target, options, inputs, ec ? fs::path() : drive);
        !problem.empty()) {
      error = target.label + ": " + problem;
      return false;
    }
  }
  for (size_t i = 0; i < targets.size(); ++i) {
    for (size_t j = i + 1; j < targets.size(); ++j) {
      // dump:a.txt may appear twice, but --dump a.txt together with dump:a.txt is a clash.
      const bool may_repeat =
          targets[i].source == Source::kToken && targets[j].source == Source::kToken;
      if (!may_repeat && Same(targets[i].identity, targets[j].identity)) {
        error = targets[i].label + " and " + targets[j].label + " name the same file";
        return false;
      }
    }
  }
  return true;
}

// An empty drive here means no drive test, not the current folder as in CheckOutputTargets.
bool CheckOutputTarget(const std::string& label, const std::string& path, const RunInputs& inputs,
                       std::string& error) {
  std::error_code ec;
  const fs::path drive = inputs.drive.empty() ? fs::path() : fs::canonical(inputs.drive, ec);
  HostOptions none;
  none.headless = true;
  const Target target{label, path, Source::kDump, IdentityOf(path)};
  const std::string problem = Problem(target, none, inputs, ec ? fs::path() : drive);
  if (!problem.empty()) error = label + ": " + problem;
  return problem.empty();
}

// Same asks for regular files, so /dev/null given twice yields false, as does an empty `b`.
bool SameExistingFile(const std::string& a, const std::string& b) {
  const Identity ia = IdentityOf(a);
  return ia.exists && IsFile(ia, b);
}

bool TakesStandardOutput(const HostOptions& options) {
  return std::ranges::any_of(options.dump_files, IsStandardOutput) ||
         std::ranges::any_of(options.record_files, IsStandardOutput);
}

}  // namespace hosts
