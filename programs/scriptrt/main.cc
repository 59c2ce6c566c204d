// scriptrt [host options] FILE [words...]: runs a script file with every module of the
// runtime, the parameter list on and banner fonts 1, 3 and 4. FILE is a script source, a
// DOS program file assembled with this runtime, or a program made by --program, whose
// script then runs with that file as the program (%0). The words after FILE are the
// script's command line. The script author's options (--check, --extract, --watch,
// --program) work on FILE instead of running it once. Drive C: is the folder that holds
// FILE.
//
// A program made by --program is this executable with a script joined to it: it starts
// here too, finds its script, and runs it as a program of its own (own_program.h).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hosts/machine_setup.h"
#include "hosts/run_program.h"
#include "hosts/web/web_page_template.h"
#include "pc/files_drive.h"
#include "programs/scriptrt/author_options.h"
#include "programs/scriptrt/make_program.h"
#include "programs/scriptrt/own_program.h"
#include "programs/scriptrt/script_tools.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = scriptrt::RunOwnProgram(argc, argv)) return *status;
  scriptrt::AuthorOptions author;
  const hosts::ProgramOptions own = scriptrt::AuthorOptionTable(author);
  const hosts::ProgramUsage usage{
      "runs a script file with every module of the runtime",
      "FILE [WORDS...]",
      "FILE is a script source, a DOS program file made with this runtime, or a\n"
      "program made by --program (its script runs); the WORDS are the script's\n"
      "command line. Drive C: is the folder that holds FILE, unless --drive names\n"
      "another (or FILE carries its own).",
      &own,
      hosts::WebPageTemplate,
      false,
      scriptrt::PageScriptFiles};
  hosts::CommandLine line;
  if (const std::optional<int> status = hosts::ReadCommandLine(argc, argv, usage, line)) {
    return *status;
  }
  // --web writes the page of the program the run would run, whatever else is asked.
  if (line.options.web_file.empty()) {
    if (author.program.empty() && !line.options.with_folders.empty()) {
      std::fprintf(stderr, "scriptrt: --with goes with --program or --web\n");
      return scriptrt::kStatusNotLoaded;
    }
    if (author.check || author.strict || author.format != scriptrt::CheckFormat::kGnu) {
      return scriptrt::CheckCommand(line.options, author);
    }
    if (author.extract) return scriptrt::ExtractCommand(line.options);
    if (author.watch) return scriptrt::WatchCommand(line, author);
    if (!author.program.empty()) {
      if (line.options.with_folders.size() > 1) {
        std::fprintf(stderr, "scriptrt: --program carries one folder as drive C: (one --with)\n");
        return scriptrt::kStatusNotLoaded;
      }
      return scriptrt::MakeProgramCommand(
          {author.program, line.options.words,
           line.options.with_folders.empty() ? std::string() : line.options.with_folders.front(),
           hosts::ExecutableOf({}, line.argv0).string()});
    }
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
        if (words.empty() && loaded.is_native) words = loaded.native.words;
        return true;
      },
      [&] { return scriptrt::FolderOf(file); },
      [&]() -> std::unique_ptr<pc::Drive> {
        if (!loaded.native.carries_drive) return nullptr;
        return pc::MakeFilesDrive(std::move(loaded.native.files));
      });
}
