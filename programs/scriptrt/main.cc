// scriptrt [host options] FILE [words...]: runs a script source file with every module of
// the runtime, the parameter list on and banner fonts 1, 3 and 4. The words after FILE are
// the script's command line.
#include <string>
#include <vector>

#include "hosts/run_program.h"
#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"

namespace {

// Takes the script file from the front of `words` and assembles the program around the
// image it loads into `image`, which must outlive the run.
bool LoadProgram(std::vector<uint8_t>& image, std::vector<std::string>& words,
                 rt::ProgramAssembly& program, std::string& error) {
  if (words.empty()) {
    error = "scriptrt: no script file given (usage: scriptrt [host options] FILE [words...])";
    return false;
  }
  if (!rt::LoadScriptSource(words.front(), image, error)) return false;
  words.erase(words.begin());
  program.name = "scriptrt";
  rt::InstallFullModuleSet(program);
  rt::AttachScript(program, image);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint8_t> image;
  return hosts::RunProgram(
      argc, argv,
      [&image](std::vector<std::string>& words, rt::ProgramAssembly& program, std::string& error) {
        return LoadProgram(image, words, program, error);
      },
      {"runs a script source file with every module of the runtime", "FILE [WORDS...]",
       "FILE is the script source; the WORDS are the script's command line."});
}
