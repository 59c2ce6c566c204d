/*
 * Does the work behind the commands that take a script file: loading, checking, extracting,
 * watching, and finding the line after a label. LoadScriptProgram is the shared path of a plain
 * run, --watch and --program, while --check and --extract load just the image through LoadFile.
 * The command functions print their own messages and return a status; LoadScriptProgram and
 * StartLine hand errors back as text for the caller to show.
 */
#include "programs/scriptrt/script_tools.h"

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/machine_setup.h"
#include "hosts/watch/watch_mode.h"
#include "pc/cp437.h"
#include "programs/scriptrt/scriptrt_program.h"
#include "runtime/core/branch.h"
#include "runtime/core/script_source.h"
#include "tools/check/script_check.h"
#include "tools/check/script_files.h"

namespace scriptrt {
namespace {

namespace fs = std::filesystem;

// A line on standard error, each control character in it written by name.
void Say(const std::string& text) { std::fprintf(stderr, "%s\n", pc::ShowableText(text).c_str()); }

// The findings of the checker on `image` for a run with drive C: `drive`.
std::vector<check::Finding> Findings(std::span<const uint8_t> image,
                                     const rt::ProgramAssembly& program, const fs::path& drive) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // An empty `drive` falls back to the current directory, which the checker also gets as a setting
  // of its own.
  const check::CheckSetting setting{&program, drive.empty() ? cwd : drive, cwd};
  return check::CheckScript(image, setting);
}

// The script of the FILE after the options, or false (said on standard error).
bool LoadFile(const hosts::HostOptions& options, const char* option, std::vector<uint8_t>& image) {
  if (options.words.empty()) {
    Say(std::string("scriptrt: ") + option + " needs a script file (usage: scriptrt " + option +
        " FILE)");
    return false;
  }
  std::string error;
  if (!rt::LoadScriptFile(options.words.front(), image, error)) {
    Say(error);
    return false;
  }
  return true;
}

}  // namespace

// Attaches the loaded image to a fresh assembly and, when given a drive, runs the checker on it.
// Errors are gathered one to a line and warnings are dropped. After findings the result is false
// with the image still filled, which lets a caller tell them from a failed load. `error` must be
// empty on entry, as any text in it after the check counts as a failure.
bool LoadScriptProgram(const std::string& file, const std::string& from,
                       const fs::path* check_drive, LoadedScript& loaded, std::string& error) {
  rt::ScriptFileKind kind = rt::ScriptFileKind::kSource;
  if (!rt::LoadScriptFile(file, loaded.image, error, &kind, &loaded.native)) return false;
  loaded.is_native = kind == rt::ScriptFileKind::kNativeProgram;
  loaded.program = AssembleScriptrt();
  rt::AttachScript(loaded.program, loaded.image);
  // A source sets only `script_file`; the other kinds are programs themselves, so the file is
  // named as the program too.
  if (kind != rt::ScriptFileKind::kSource) loaded.program.program_file = file;
  loaded.program.script_file = file;
  if (check_drive != nullptr) {
    for (const check::Finding& finding : Findings(loaded.image, loaded.program, *check_drive)) {
      if (finding.severity() == check::Severity::kError) {
        error += check::FormatFinding(file, finding) + "\n";
      }
    }
    if (!error.empty()) return false;
  }
  return from.empty() || StartLine(loaded.image, file, from, loaded.program.start_line, error);
}

std::string FolderOf(const std::string& file) {
  // A bare name such as intro.txt has an empty parent and gives ".", while shows/intro.txt gives
  // "shows".
  const fs::path folder = fs::path(file).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

std::vector<hosts::PageScriptFile> PageScriptFiles(std::span<const uint8_t> image) {
  std::vector<hosts::PageScriptFile> files;
  for (const check::ScriptFile& f : check::FilesOfScript(image)) {
    files.push_back({f.name, f.computed, f.place.line, f.place.column});
  }
  return files;
}

int CheckCommand(const hosts::HostOptions& options, const AuthorOptions& author) {
  std::vector<uint8_t> image;
  if (!LoadFile(options, "--check", image)) return kStatusNotLoaded;
  const rt::ProgramAssembly program = AssembleScriptrt();
  const std::string& file = options.words.front();
  const bool json = author.format == CheckFormat::kJson;
  bool errors = false, warnings = false, written = true;
  for (const check::Finding& finding :
       Findings(image, program, hosts::DriveOf(options, FolderOf(file)))) {
    if (json) {
      const std::string line = check::FormatFindingJson(file, finding) + "\n";
      // fwrite stands to the left of && so that later findings are still written after a failure,
      // while `written`, once false, stays false.
      written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && written;
    } else {
      Say(check::FormatFinding(file, finding));
    }
    (finding.severity() == check::Severity::kError ? errors : warnings) = true;
  }
  // Buffered output may fail only when it is flushed, so the flush is tested as well; otherwise
  // lost findings could pass for a finished check.
  if (json && (!written || std::fflush(stdout) != 0)) {
    Say("scriptrt: --check: cannot write the findings to standard output");
    return kStatusNotLoaded;
  }
  // && binds tighter than ||: errors give kStatusFindings on their own, warnings only with
  // --strict. Two warnings and no error give kStatusClean without it.
  return errors || (warnings && author.strict) ? kStatusFindings : kStatusClean;
}

int WatchCommand(const hosts::CommandLine& line, const AuthorOptions& author) {
  const hosts::HostOptions& options = line.options;
  if (options.words.empty()) {
    Say("scriptrt: --watch needs a script file (usage: scriptrt --watch FILE [WORDS...])");
    return kStatusNotLoaded;
  }
  hosts::WatchSetup setup;
  setup.line = line;
  setup.file = options.words.front();
  setup.words.assign(options.words.begin() + 1, options.words.end());
  setup.default_drive = FolderOf(setup.file);
  const fs::path drive = hosts::DriveOf(options, setup.default_drive);
  LoadedScript loaded;
  // The handler captures locals of this function by reference, which holds because RunWatch is
  // called before they go out of scope. `loaded` lives outside the handler so that the image
  // outlasts the load.
  setup.load = [&](rt::ProgramAssembly& program, std::string& problem) {
    // Starting from an empty value keeps the image, flags and carried files of the previous load
    // out of this one.
    loaded = {};
    if (!LoadScriptProgram(setup.file, author.from, &drive, loaded, problem)) return false;
    program = loaded.program;
    return true;
  };
  return hosts::RunWatch(setup);
}

// Finds the label with the runtime's own FindLabel, on a throwaway state that is given just the
// image and the script's bounds. The search starts behind the marker at the front of the image.
// `start` is written only on success.
bool StartLine(std::span<const uint8_t> image, const std::string& file, const std::string& label,
               uint32_t& start, std::string& error) {
  rt::RuntimeState search;
  search.image = image;
  search.services.script_start = static_cast<uint32_t>(rt::kScriptMarkerSize);
  search.services.script_end = static_cast<uint32_t>(image.size());
  const std::optional<uint32_t> behind = rt::FindLabel(
      search, std::span(reinterpret_cast<const uint8_t*>(label.data()), label.size()));
  if (!behind) {
    error = file + ": --from " + label + ": no label \"" + label + "\" in the script";
    return false;
  }
  // A zero byte ends a line in the image. If the search returns 40 and the next zero is at 46, the
  // run starts at 47.
  uint32_t p = *behind;
  while (p < image.size() && image[p] != 0) ++p;
  start = p + 1;
  return true;
}

int ExtractCommand(const hosts::HostOptions& options) {
  std::vector<uint8_t> image;
  if (!LoadFile(options, "--extract", image)) return kStatusNotLoaded;
  const std::string source = rt::ScriptImageToSource(image);
  // A short write or a failed flush gives an error status, so that a truncated source is not taken
  // for a complete one.
  if (std::fwrite(source.data(), 1, source.size(), stdout) != source.size() ||
      std::fflush(stdout) != 0) {
    Say("scriptrt: --extract: cannot write the source to standard output");
    return kStatusNotLoaded;
  }
  return kStatusClean;
}

}  // namespace scriptrt
