// The script file loader on arbitrary files. The input is the whole file; LoadScriptFile
// reads it from a folder of its own (made once per process) as every program reads its
// script. Its promises:
// - a result or a refusal, never both: loaded, the error stays empty and the image is the
//   marker and NUL-ended lines, the last one the end line; refused, the image is empty and
//   the one-line message names the file and shows no control character raw;
// - the two readings never both fit: a file that builds as a script source is read as one,
//   whatever its first bytes (a program file with a script holds NULs, a source none);
// - what was loaded, of either kind, written out as a source (what --extract writes), loads
//   again as a source with the same image.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pc/cp437.h"
#include "runtime/core/runtime_state.h"
#include "runtime/core/script_source.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for the files the loader reads, in memory where the system has a
// folder there (a write to a disk under load can take milliseconds); removed when the
// process ends.
const fs::path& Folder() {
  static const fs::path folder = [] {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string name = (base / "fuzz_script_file.XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) fuzz::Fail("no temporary folder");
    std::atexit([] { fs::remove_all(Folder()); });
    return fs::path(name);
  }();
  return folder;
}

std::string WriteFile(const std::string& name, std::string_view contents) {
  const std::string path = (Folder() / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(contents.data(), 1, contents.size(), f) != contents.size() ||
      std::fclose(f) != 0) {
    fuzz::Fail("cannot write " + path);
  }
  return path;
}

bool IsImage(const std::vector<uint8_t>& image) {
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (!bytes.starts_with(std::string_view(rt::kScriptMarker, rt::kScriptMarkerSize)) ||
      !bytes.ends_with('\0')) {
    return false;
  }
  const std::string_view lines = bytes.substr(0, bytes.size() - 1);
  const size_t last = lines.rfind('\0');
  const size_t start = last == std::string_view::npos ? rt::kScriptMarkerSize : last + 1;
  return start >= rt::kScriptMarkerSize && lines.substr(start).starts_with("QU");
}

struct Loaded {
  bool ok = false;
  std::vector<uint8_t> image;
  std::string error;
  rt::ScriptFileKind kind = rt::ScriptFileKind::kSource;
};

// Loads `path`, holding the loader to its promises of a result or a refusal.
Loaded Load(const std::string& path) {
  Loaded l;
  l.ok = rt::LoadScriptFile(path, l.image, l.error, &l.kind);
  if (l.ok && !l.error.empty()) fuzz::Fail("loaded, with an error: " + l.error);
  if (l.ok && !IsImage(l.image)) fuzz::Fail("loaded an image without its marker or end line");
  if (!l.ok && !l.image.empty()) fuzz::Fail("refused, with an image: " + l.error);
  if (!l.ok && !l.error.starts_with(path + ":")) fuzz::Fail("a refusal not naming the file");
  if (l.error.find('\n') != std::string::npos || pc::ShowableText(l.error) != l.error) {
    fuzz::Fail("a message with control characters: " + pc::ShowableText(l.error));
  }
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  const Loaded loaded = Load(WriteFile("in.scr", contents));

  std::vector<uint8_t> built;
  std::string error;
  if (rt::BuildScriptImage(contents, "in.scr", built, error) &&
      (!loaded.ok || loaded.kind != rt::ScriptFileKind::kSource || loaded.image != built)) {
    fuzz::Fail("a script source not read as one: " + pc::ShowableText(loaded.error));
  }
  if (!loaded.ok) return 0;

  const Loaded again = Load(WriteFile("again.scr", rt::ScriptImageToSource(loaded.image)));
  if (!again.ok || again.kind != rt::ScriptFileKind::kSource) {
    fuzz::Fail("the written source does not load as one: " + again.error);
  }
  if (again.image != loaded.image) fuzz::Fail("the written source loads another image");
  return 0;
}
