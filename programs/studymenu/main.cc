// studymenu: the title sequence, the menu of ten studies, the study viewer and the closing
// screen (the program itself is declared in CMakeLists.txt and studymenu_program.h). Its
// drive C: is the folder of the study files, wherever it is started from.
#include <filesystem>
#include <string>
#include <system_error>

#include "hosts/run_program.h"
#include "hosts/web/web_page_template.h"
#include "programs/studymenu/studymenu_program.h"

namespace {

constexpr hosts::ProgramUsage kUsage = {
    "a menu of ten text studies, with a title sequence",
    "[LABEL]",
    "LABEL is where to start: M the menu, 1 to 10 that study, 0 the closing screen;\n"
    "without one (or with one that names no label) the title sequence plays.\n"
    "Drive C: is the folder of the study files (the installed one after cmake --install,\n"
    "else the source tree's), unless --drive names another.",
    nullptr,
    hosts::WebPageTemplate,
    true};

// The installed study files lie at TEXTSTAGE_STUDIES_FROM_BIN from the program's folder;
// a program run from its build folder takes the source tree's.
std::string StudiesFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path() / TEXTSTAGE_STUDIES_FROM_BIN;
    if (fs::is_directory(installed, ec)) return installed.lexically_normal().string();
  }
  if (fs::is_directory(TEXTSTAGE_STUDIES_SOURCE_DIR, ec)) return TEXTSTAGE_STUDIES_SOURCE_DIR;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  return hosts::RunProgram(argc, argv, AssembleStudymenu(), kUsage, StudiesFolder);
}
