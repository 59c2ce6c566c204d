#include "programs/scriptrt/script_tools.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "hosts/watch/watch_mode.h"
#include "pc/cp437.h"
#include "programs/scriptrt/scriptrt_program.h"
#include "runtime/core/branch.h"
#include "runtime/core/script_source.h"
#include "tools/check/script_check.h"

namespace scriptrt {
namespace {

// The script of the FILE after the options, or the status to end with.
bool LoadFile(const hosts::HostOptions& options, const char* option, std::vector<uint8_t>& image) {
  if (options.words.empty()) {
    std::cerr << "scriptrt: " << option << " needs a script file (usage: scriptrt " << option
              << " FILE)\n";
    return false;
  }
  std::string error;
  if (!rt::LoadScriptFile(options.words.front(), image, error)) {
    std::cerr << pc::ShowableText(error) << '\n';
    return false;
  }
  return true;
}

}  // namespace

int CheckCommand(const hosts::HostOptions& options) {
  std::vector<uint8_t> image;
  if (!LoadFile(options, "--check", image)) return kStatusNotLoaded;
  rt::ProgramAssembly program = AssembleScriptrt();
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  const check::CheckSetting setting{
      &program, options.drive.empty() ? cwd : std::filesystem::path(options.drive), cwd};
  const bool json = options.check_format == hosts::CheckFormat::kJson;
  bool errors = false, warnings = false;
  for (const check::Finding& finding : check::CheckScript(image, setting)) {
    if (json) {
      std::cout << check::FormatFindingJson(options.words.front(), finding) << '\n';
    } else {
      std::cerr << pc::ShowableText(check::FormatFinding(options.words.front(), finding)) << '\n';
    }
    (finding.severity() == check::Severity::kError ? errors : warnings) = true;
  }
  if (json && !std::cout.flush()) {
    std::cerr << "scriptrt: --check: cannot write the findings to standard output\n";
    return kStatusNotLoaded;
  }
  return errors || (warnings && options.strict) ? kStatusFindings : kStatusClean;
}

namespace {

// The program of a watch run: the script with every module, unless it does not load or the
// checker finds an error in it.
bool LoadForWatch(const hosts::HostOptions& options, std::vector<uint8_t>& image,
                  rt::ProgramAssembly& program, std::string& problem) {
  const std::string& file = options.words.front();
  rt::ScriptFileKind kind = rt::ScriptFileKind::kSource;
  if (!rt::LoadScriptFile(file, image, problem, &kind)) return false;
  program = AssembleScriptrt();
  rt::AttachScript(program, image);
  if (kind == rt::ScriptFileKind::kProgramFile) program.program_file = file;
  program.script_file = file;
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  const check::CheckSetting setting{
      &program, options.drive.empty() ? cwd : std::filesystem::path(options.drive), cwd};
  for (const check::Finding& finding : check::CheckScript(image, setting)) {
    if (finding.severity() == check::Severity::kError)
      problem += check::FormatFinding(file, finding) + "\n";
  }
  if (!problem.empty()) return false;
  return options.from.empty() || StartLine(image, file, options.from, program.start_line, problem);
}

}  // namespace

int WatchCommand(const hosts::HostOptions& options, const char* argv0) {
  if (options.words.empty()) {
    std::cerr
        << "scriptrt: --watch needs a script file (usage: scriptrt --watch FILE [WORDS...])\n";
    return kStatusNotLoaded;
  }
  hosts::WatchSetup setup;
  setup.options = options;
  setup.file = options.words.front();
  setup.words.assign(options.words.begin() + 1, options.words.end());
  std::error_code ec;
  setup.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) setup.executable = std::filesystem::absolute(argv0 != nullptr ? argv0 : "scriptrt", ec);
  setup.load = [&options](std::vector<uint8_t>& image, rt::ProgramAssembly& program,
                          std::string& problem) {
    return LoadForWatch(options, image, program, problem);
  };
  return hosts::RunWatch(setup);
}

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
  uint32_t p = *behind;
  while (p < image.size() && image[p] != 0) ++p;
  start = p + 1;
  return true;
}

int ExtractCommand(const hosts::HostOptions& options) {
  std::vector<uint8_t> image;
  if (!LoadFile(options, "--extract", image)) return kStatusNotLoaded;
  std::cout << rt::ScriptImageToSource(image);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "scriptrt: --extract: cannot write the source to standard output\n";
    return kStatusNotLoaded;
  }
  return kStatusClean;
}

}  // namespace scriptrt
