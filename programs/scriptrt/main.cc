// scriptrt [host options] FILE [words...]: runs a script file with every module of the
// runtime, the parameter list on and banner fonts 1, 3 and 4. FILE is a script source, or a
// DOS program file assembled with this runtime, whose script then runs with the program
// file as the program (%0). The words after FILE are the script's command line. The script
// author's options (--check, --extract) work on FILE instead of running it. Drive C: is the
// folder that holds FILE.
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/host_options.h"
#include "hosts/run_program.h"
#include "hosts/web/web_page_template.h"
#include "programs/scriptrt/script_tools.h"
#include "programs/scriptrt/scriptrt_program.h"
#include "runtime/core/script_source.h"
#include "tools/check/script_files.h"

namespace {

// Takes the script file from the front of `words` and assembles the program around the
// image it loads into `image`, which must outlive the run.
bool LoadProgram(std::vector<uint8_t>& image, const std::string& from, std::string& file,
                 std::vector<std::string>& words, rt::ProgramAssembly& program,
                 std::string& error) {
  if (words.empty()) {
    error = "scriptrt: no script file given (usage: scriptrt [host options] FILE [words...])";
    return false;
  }
  rt::ScriptFileKind kind = rt::ScriptFileKind::kSource;
  if (!rt::LoadScriptFile(words.front(), image, error, &kind)) return false;
  file = words.front();
  program = AssembleScriptrt();
  rt::AttachScript(program, image);
  if (kind == rt::ScriptFileKind::kProgramFile) program.program_file = words.front();
  program.script_file = words.front();
  if (!from.empty() &&
      !scriptrt::StartLine(image, words.front(), from, program.start_line, error)) {
    return false;
  }
  words.erase(words.begin());
  return true;
}

// The files the script opens by name, for --web.
std::vector<hosts::PageScriptFile> ScriptFiles(std::span<const uint8_t> image) {
  std::vector<hosts::PageScriptFile> files;
  for (const check::ScriptFile& f : check::FilesOfScript(image)) {
    files.push_back({f.name, f.computed, f.place.line, f.place.column});
  }
  return files;
}

// The folder that holds the script, so that it finds the files beside it.
std::string FolderOf(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

int main(int argc, char** argv) {
  hosts::HostOptions options;
  std::string option_error;  // RunProgram reports it
  if (hosts::ParseHostOptions(argc, argv, options, option_error) && !options.help &&
      !options.version && options.web_file.empty()) {
    // The checker and watch mode see the drive that a run of FILE would have.
    if (options.drive.empty() && !options.words.empty()) {
      options.drive = FolderOf(options.words.front());
    }
    if (options.check || options.strict || options.check_format != hosts::CheckFormat::kGnu) {
      return scriptrt::CheckCommand(options);
    }
    if (options.extract) return scriptrt::ExtractCommand(options);
    if (options.watch) return scriptrt::WatchCommand(options, argv[0]);
  }
  std::vector<uint8_t> image;
  std::string file;
  hosts::ProgramUsage usage{
      "runs a script file with every module of the runtime", "FILE [WORDS...]",
      "FILE is a script source, or a DOS program file made with this runtime (its\n"
      "script runs); the WORDS are the script's command line. Drive C: is the folder\n"
      "that holds FILE, unless --drive names another."};
  usage.script_runner = true;
  usage.web_page = hosts::WebPageTemplate;
  usage.script_files = ScriptFiles;
  return hosts::RunProgram(
      argc, argv,
      [&image, &options, &file](std::vector<std::string>& words, rt::ProgramAssembly& program,
                                std::string& error) {
        return LoadProgram(image, options.from, file, words, program, error);
      },
      usage, [&file] { return FolderOf(file); });
}
