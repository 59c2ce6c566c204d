// The checker's findings on every script the project ships or tests, held line for line in
// corpus_findings.txt beside this file: the examples, the delivered programs' scripts and the
// scripts of the golden fixtures (those the checker's fuzz target is seeded from; its kept
// corpus grows with every longer run, so its inputs are not listed). A change to the
// checker that changes a finding shows here as a difference, and the new list is written to
// the build folder for a diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"
#include "tools/check/script_check.h"

namespace check {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "LINE:COL: error|warning: what", one finding a line (the kind is not part of it: the list
// holds where and what).
std::string Listed(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    out += std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
           (f.severity() == Severity::kError ? "error: " : "warning: ") + f.what + "\n";
  }
  return out;
}

std::vector<fs::path> Sorted(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (extension.empty() || entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CheckCorpus, FindingsOnEveryShippedAndFuzzedScriptAreAsListed) {
  const char* dir = std::getenv("TEXTSTAGE_SOURCE_DIR");
  ASSERT_NE(dir, nullptr);
  const fs::path source(dir);
  rt::ProgramAssembly program;
  rt::InstallFullModuleSet(program);
  std::string out;
  const auto check_file = [&](const fs::path& script, const fs::path& drive, const fs::path& cwd) {
    std::vector<uint8_t> image;
    std::string error;
    out += "== " + fs::relative(script, source).string() + "\n";
    if (!rt::LoadScriptFile(script.string(), image, error)) {
      out += "does not load\n";  // some fixtures are meant not to
      return;
    }
    out += Listed(CheckScript(image, CheckSetting{&program, drive, cwd}));
  };
  for (const fs::path& script : Sorted(source / "examples", ".script")) {
    check_file(script, script.parent_path(), script.parent_path());
  }
  for (const char* name : {"diskintro", "studymenu"}) {
    const fs::path folder = source / "programs" / name;
    const fs::path drive = fs::is_directory(folder / "studies") ? folder / "studies" : folder;
    check_file(folder / (std::string(name) + ".script"), drive, folder);
  }
  // Each fixture runs with its folder as drive C:.
  for (const fs::path& folder : Sorted(source / "tests" / "golden", "")) {
    if (!fs::is_directory(folder)) continue;
    for (const fs::path& script : Sorted(folder, ".script")) check_file(script, folder, folder);
  }
  const fs::path listed = source / "tools" / "check" / "corpus_findings.txt";
  const std::string expected = ReadAll(listed);
  if (out != expected) {
    const fs::path now = fs::current_path() / "corpus_findings.txt";
    std::ofstream(now, std::ios::binary) << out;
    ADD_FAILURE() << "the findings differ from " << listed << "; they are in " << now
                  << " (diff the two)";
  }
}

}  // namespace
}  // namespace check
