// scriptrt [host options] FILE [words...]: runs a script source file with every module of
// the runtime, the parameter list on and banner fonts 1, 3 and 4. The words after FILE are
// the script's command line; drive C: is the folder that holds FILE.
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/run_program.h"
#include "programs/scriptrt/scriptrt_program.h"
#include "runtime/core/script_source.h"

namespace {

// Takes the script file from the front of `words` and assembles the program around the
// image it loads into `image`, which must outlive the run.
bool LoadProgram(std::vector<uint8_t>& image, std::string& file, std::vector<std::string>& words,
                 rt::ProgramAssembly& program, std::string& error) {
  if (words.empty()) {
    error = "scriptrt: no script file given (usage: scriptrt [host options] FILE [words...])";
    return false;
  }
  if (!rt::LoadScriptSource(words.front(), image, error)) return false;
  file = words.front();
  words.erase(words.begin());
  program = AssembleScriptrt();
  rt::AttachScript(program, image);
  return true;
}

// The folder that holds the script, so that it finds the files beside it.
std::string FolderOf(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint8_t> image;
  std::string file;
  return hosts::RunProgram(
      argc, argv,
      [&image, &file](std::vector<std::string>& words, rt::ProgramAssembly& program,
                      std::string& error) {
        return LoadProgram(image, file, words, program, error);
      },
      {"runs a script source file with every module of the runtime", "FILE [WORDS...]",
       "FILE is the script source; the WORDS are the script's command line.\n"
       "Drive C: is the folder that holds FILE, unless --drive names another."},
      [&file] { return FolderOf(file); });
}
