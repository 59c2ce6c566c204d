// scriptrt [host options] FILE [words...]: runs a script file with every module of the
// runtime, the parameter list on and banner fonts 1, 3 and 4. FILE is a script source, or a
// DOS program file assembled with this runtime, whose script then runs with the program
// file as the program (%0). The words after FILE are the script's command line. The script
// author's options (--check, --extract, --watch) work on FILE instead of running it once.
// Drive C: is the folder that holds FILE.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/run_program.h"
#include "hosts/web/web_page_template.h"
#include "programs/scriptrt/author_options.h"
#include "programs/scriptrt/script_tools.h"
#include "tools/check/script_files.h"

namespace {

// The files the script opens by name, for --web.
std::vector<hosts::PageScriptFile> ScriptFiles(std::span<const uint8_t> image) {
  std::vector<hosts::PageScriptFile> files;
  for (const check::ScriptFile& f : check::FilesOfScript(image)) {
    files.push_back({f.name, f.computed, f.place.line, f.place.column});
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  scriptrt::AuthorOptions author;
  const hosts::ProgramOptions own = scriptrt::AuthorOptionTable(author);
  const hosts::ProgramUsage usage{
      "runs a script file with every module of the runtime",
      "FILE [WORDS...]",
      "FILE is a script source, or a DOS program file made with this runtime (its\n"
      "script runs); the WORDS are the script's command line. Drive C: is the folder\n"
      "that holds FILE, unless --drive names another.",
      &own,
      hosts::WebPageTemplate,
      false,
      ScriptFiles};
  hosts::CommandLine line;
  if (const std::optional<int> status = hosts::ReadCommandLine(argc, argv, usage, line)) {
    return *status;
  }
  // --web writes the page of the program the run would run, whatever else is asked.
  if (line.options.web_file.empty()) {
    if (author.check || author.strict || author.format != scriptrt::CheckFormat::kGnu) {
      return scriptrt::CheckCommand(line.options, author);
    }
    if (author.extract) return scriptrt::ExtractCommand(line.options);
    if (author.watch) return scriptrt::WatchCommand(line, author);
  }
  // The script file is the first word; the image stays in `loaded` for the run.
  scriptrt::LoadedScript loaded;
  std::string file;
  return hosts::RunProgram(
      line,
      [&](std::vector<std::string>& words, rt::ProgramAssembly& program, std::string& error) {
        if (words.empty()) {
          error = "scriptrt: no script file given (usage: scriptrt [host options] FILE [words...])";
          return false;
        }
        file = words.front();
        if (!scriptrt::LoadScriptProgram(file, author.from, nullptr, loaded, error)) return false;
        program = loaded.program;
        words.erase(words.begin());
        return true;
      },
      [&] { return scriptrt::FolderOf(file); });
}
