/*
 * Writes one executable made of the running program's own ELF image followed by a part that holds
 * a script, its default words and, on request, the files of a folder. MakeProgramCommand loads and
 * checks the script, gathers the folder, tests the output name against the inputs, and opens the
 * output only when all of that has passed. The helpers hand failures back as text, which the
 * command prints before it returns its status.
 */
#include "programs/scriptrt/make_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "hosts/output_file.h"
#include "hosts/output_targets.h"
#include "pc/cp437.h"
#include "pc/drive.h"
#include "programs/scriptrt/script_tools.h"
#include "programs/scriptrt/scriptrt_program.h"
#include "runtime/core/native_program.h"
#include "runtime/core/script_source.h"

namespace scriptrt {

namespace {

namespace fs = std::filesystem;

constexpr int kWritten = 0;
constexpr int kNotWritten = 2;
constexpr size_t kCopyBytes = size_t{1} << 20;

void Say(const std::string& message) {
  std::fprintf(stderr, "%s\n", pc::ShowableText(message).c_str());
}

// Compares components without touching the disk, so both paths must already be resolved. For
// folder /a/b, the file /a/b/c gives "c" and passes, while /a/x gives "../x" and fails. An empty
// result, when no relative path exists, fails too.
bool Inside(const fs::path& folder, const fs::path& file) {
  const fs::path relative = file.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

bool ReadWhole(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A failed open sets failbit alone, so good() and eof() are both false and the result is false.
  // An empty file succeeds with no bytes.
  return !in.bad() && (in.good() || in.eof());
}

// Every regular file below `folder`, by its path inside it. A link is followed only to a
// file inside the folder, so nothing outside it is ever carried.
bool CollectDrive(const fs::path& folder, std::vector<pc::DriveFile>& files, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "--with " + folder.string() + ": not a folder";
    return false;
  }
  const fs::path root = pc::ResolvedPath(folder);
  size_t total = 0;
  // Each increment sets `ec` afresh, so an entry whose type cannot be read is merely skipped,
  // while a failure of the walk itself ends the loop and is reported below it.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path resolved = pc::ResolvedPath(it->path());
    if (!Inside(root, resolved)) continue;  // a link that leads out
    // The carried name comes from the entry and not from its resolved target: a link is stored
    // under its own name with the target's bytes.
    const std::string path = it->path().lexically_relative(folder).generic_string();
    if (path.size() > rt::kMaxCarriedPathBytes) {
      error = "--with " + folder.string() + ": the name " + path + " is too long to carry";
      return false;
    }
    pc::DriveFile file{path, {}};
    if (!ReadWhole(resolved, file.bytes)) {
      error = "--with " + folder.string() + ": cannot read " + it->path().string();
      return false;
    }
    total += file.bytes.size();
    // A total of exactly 32 MiB still passes.
    if (total > kMaxCarriedBytes) {
      error = "--with " + folder.string() + ": its files come to more than 32 MiB";
      return false;
    }
    files.push_back(std::move(file));
  }
  if (ec) {
    error = "--with " + folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// The running executable's own part (without what a made program carries behind it).
bool CopyExecutable(const std::string& executable, hosts::OutputFile& out, std::string& error) {
  const uint64_t size = rt::ElfImageSizeOfFile(executable);
  const int fd = open(executable.c_str(), O_RDONLY | O_CLOEXEC);
  if (size == 0 || fd < 0) {
    if (fd >= 0) close(fd);
    error = "cannot read the running program " + executable;
    return false;
  }
  std::string buffer;
  bool ok = true;
  // pread may return less than was asked, so the buffer shrinks to `n` and `at` advances by `n`.
  // With full reads, an image of 2.5 MiB takes three steps: 1, 1 and 0.5 MiB. Zero bytes before
  // `size` is reached counts as a failure, or the loop would never end.
  for (uint64_t at = 0; ok && at < size;) {
    buffer.resize(static_cast<size_t>(std::min<uint64_t>(kCopyBytes, size - at)));
    const ssize_t n = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (n <= 0) {
      error = "cannot read the running program " + executable;
      ok = false;
      break;
    }
    buffer.resize(static_cast<size_t>(n));
    ok = out.Write(buffer, error);
    at += static_cast<uint64_t>(n);
  }
  close(fd);
  return ok;
}

}  // namespace

int MakeProgramCommand(const ProgramRequest& request) {
  if (request.words.empty()) {
    Say("scriptrt: --program needs a script file (usage: scriptrt --program OUT [--with DIR] "
        "FILE [WORDS...])");
    return kNotWritten;
  }
  const std::string& file = request.words.front();
  // Without --with, the folder of FILE serves as the drive for the check only; none of its files
  // are carried.
  const fs::path drive = !request.with.empty() ? fs::path(request.with) : fs::path(FolderOf(file));
  LoadedScript loaded;
  std::string error;
  if (!LoadScriptProgram(file, "", &drive, loaded, error)) {
    // The checker's findings end in a line end each; a load error does not.
    if (!error.empty() && error.back() == '\n') error.pop_back();
    Say(error);
    // An empty image is taken to mean that FILE did not load, which the message above has already
    // said. Otherwise that message held the checker's findings, and the next one adds that OUT was
    // not made.
    if (loaded.image.empty()) return kNotWritten;
    Say("scriptrt: --program " + request.out + ": not written, as the script has errors");
    return kNotWritten;
  }
  rt::NativeProgram program;
  program.image = loaded.image;
  program.words.assign(request.words.begin() + 1, request.words.end());
  if (!request.with.empty()) {
    program.carries_drive = true;
    if (!CollectDrive(request.with, program.files, error)) {
      Say("scriptrt: " + error);
      return kNotWritten;
    }
  }
  // This comes before the general target check, which lists the executable too, so that naming the
  // running program gets a message of its own.
  if (hosts::SameExistingFile(request.out, request.executable)) {
    Say("scriptrt: --program " + request.out + ": that is this scriptrt itself");
    return kNotWritten;
  }
  if (!hosts::CheckOutputTarget("--program " + request.out, request.out,
                                {file, request.executable, request.with}, error)) {
    Say("scriptrt: " + error);
    return kNotWritten;
  }
  const std::vector<uint8_t> part = rt::NativeProgramPart(program);
  hosts::OutputFile out;
  // The order of this chain is the layout of OUT: the executable first, the carried part directly
  // behind it. Close is reached only when every write has succeeded, and the first step that fails
  // leaves its message in `error`.
  if (!out.Open("program", request.out, error, true) ||
      !CopyExecutable(request.executable, out, error) ||
      !out.Write({reinterpret_cast<const char*>(part.data()), part.size()}, error) ||
      !out.Close(error)) {
    Say("scriptrt: " + error);
    return kNotWritten;
  }
  return kWritten;
}

}  // namespace scriptrt
