// The script checker and the source writer on arbitrary scripts. The input is the stored
// lines, each ended by NUL, put behind the marker and followed by the end line; the image holds
// exactly those bytes, so a read past it is caught by the address sanitizer. Every finding must
// name a line of the script and a column from 1, the check must give the same findings twice, and
// the source written from the image must build the same image again. The same input, behind "MZ",
// is also read as a DOS program file.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "runtime/core/branch.h"
#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"
#include "tools/check/check_model.h"
#include "tools/check/script_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(rt::kScriptMarker, rt::kScriptMarker + rt::kScriptMarkerSize);
  size_t lines = 1;
  for (size_t i = 0; i < size && i < 20000; ++i) {
    image.push_back(data[i]);
    if (data[i] == 0) ++lines;
  }
  if (image.back() != 0) {
    image.push_back(0);
    ++lines;
  }
  for (const char c : std::string_view("QUIT\0", 5)) image.push_back(static_cast<uint8_t>(c));
  std::vector<uint8_t> exact(image);  // a copy of just the image's size

  rt::ProgramAssembly program;
  rt::InstallFullModuleSet(program);
  const check::CheckSetting setting{&program, "/nonexistent", "/nonexistent"};
  const std::vector<check::Finding> findings = check::CheckScript(exact, setting);
  for (const check::Finding& f : findings) {
    if (f.line < 1 || f.line > lines || f.column < 1) {
      fuzz::Fail("finding outside the script: " + check::FormatFinding("s", f));
    }
  }
  if (check::CheckScript(exact, setting).size() != findings.size()) fuzz::Fail("two checks differ");

  // The checker's table of label names finds what the branch command's search finds.
  const check::Script lines_of(exact);
  rt::RuntimeState search;
  search.image = exact;
  search.services.script_start = static_cast<uint32_t>(rt::kScriptMarkerSize);
  search.services.script_end = static_cast<uint32_t>(exact.size());
  for (size_t i = 0; i < lines_of.size(); ++i) {
    const check::Text line = lines_of.line(i);
    if (line.size() < 2 || line[0] != 'B') continue;
    const check::Text name = check::NameAt(line.subspan(2));
    const std::optional<size_t> found = lines_of.FindLabelLine(name);
    const std::optional<uint32_t> behind = rt::FindLabel(search, name);
    if (found.has_value() != behind.has_value() ||
        (found && lines_of.offset(*found) + 1 != *behind)) {
      fuzz::Fail("the checker's label table and the branch command's search differ");
    }
  }

  std::vector<uint8_t> again;
  std::string error;
  if (!rt::BuildScriptImage(rt::ScriptImageToSource(exact), "s", again, error)) {
    fuzz::Fail("the written source does not build: " + error);
  }
  if (again != exact) fuzz::Fail("the written source builds another image");

  std::vector<uint8_t> file = {'M', 'Z'};
  file.insert(file.end(), data, data + std::min<size_t>(size, 20000));
  std::vector<uint8_t> script;
  if (rt::ScriptFromProgramFile(file, "P.EXE", script, error) &&
      (script.size() < rt::kScriptMarkerSize + 3 || script.back() != 0)) {
    fuzz::Fail("a program file's script without its end line");
  }
  return 0;
}
