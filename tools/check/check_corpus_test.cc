// The checker's findings on every script the project ships or fuzzes, held line for line in
// corpus_findings.txt beside this file: the examples, the delivered programs' scripts and the
// seeds of the checker's fuzz target. A change to the checker that changes a finding shows
// here as a difference, and the new list is written to the build folder for a diff.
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

// A seed of the fuzz target read as the target reads it: stored lines, each ended by NUL,
// behind the marker and followed by the end line.
std::vector<uint8_t> SeedImage(const std::string& data) {
  std::vector<uint8_t> image(rt::kScriptMarker, rt::kScriptMarker + rt::kScriptMarkerSize);
  for (size_t i = 0; i < data.size() && i < 20000; ++i)
    image.push_back(static_cast<uint8_t>(data[i]));
  if (image.back() != 0) image.push_back(0);
  for (const char c : std::string_view("QUIT\0", 5)) image.push_back(static_cast<uint8_t>(c));
  return image;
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
    ASSERT_TRUE(rt::LoadScriptFile(script.string(), image, error)) << error;
    out += "== " + fs::relative(script, source).string() + "\n";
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
  for (const fs::path& seed : Sorted(source / "fuzz" / "corpus" / "check", "")) {
    out += "== " + fs::relative(seed, source).string() + "\n";
    out += Listed(CheckScript(SeedImage(ReadAll(seed)),
                              CheckSetting{&program, "/nonexistent", "/nonexistent"}));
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
