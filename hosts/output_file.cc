#include "hosts/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace hosts {

namespace {

// The folder part of `path` with its slash ("" for a bare name) and the name after it.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters that differ from run to run and from attempt to attempt (a name taken
// already is tried again with the next).
std::string Scramble(unsigned attempt) {
  uint64_t seed =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(getpid()) << 32) ^ (attempt * 0x9E3779B97F4A7C15ull);
  std::string letters;
  for (int i = 0; i < 6; ++i, seed /= 36) {
    letters += "abcdefghijklmnopqrstuvwxyz0123456789"[seed % 36];
  }
  return letters;
}

}  // namespace

OutputFile::~OutputFile() { GiveUp(); }

bool OutputFile::Open(const std::string& kind, const std::string& path, std::string& error,
                      bool executable) {
  GiveUp();
  executable_ = executable;
  if (IsStandardOutput(path)) {
    name_ = kind + " to standard output";
    fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0 || Fail(std::strerror(errno), error);
  }
  name_ = kind + " " + path;
  struct stat seen = {};
  if (stat(path.c_str(), &seen) == 0) {
    // A FIFO or a device is written as it stands; a directory's open says why it cannot be.
    if (!S_ISREG(seen.st_mode)) return OpenInPlace(path, error);
    // A link leads to the file replaced; the link stays.
    struct stat link = {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char* resolved = realpath(path.c_str(), nullptr);
      if (resolved == nullptr) return OpenInPlace(path, error);
      const std::string target = resolved;
      std::free(resolved);
      return OpenBeside(target, static_cast<int>(seen.st_mode & 07777), error);
    }
    return OpenBeside(path, static_cast<int>(seen.st_mode & 07777), error);
  }
  if (errno != ENOENT) return Fail(std::strerror(errno), error);
  struct stat dangling = {};
  if (lstat(path.c_str(), &dangling) == 0)
    return OpenInPlace(path, error);  // a link to nothing yet
  return OpenBeside(path, -1, error);
}

bool OutputFile::OpenInPlace(const std::string& path, std::string& error) {
  // O_NONBLOCK makes the open of a FIFO without a reader fail (ENXIO) instead of waiting
  // for one; once open, writes block again as they normally do.
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
             executable_ ? 0777 : 0666);
  if (fd_ < 0) {
    return Fail(
        errno == ENXIO ? "nothing reads from it (a FIFO without a reader)" : std::strerror(errno),
        error);
  }
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return Fail(std::strerror(errno), error);
  }
  return true;
}

// The new file is ".NAME.XXXXXX" in the target's folder (so that the rename stays on one
// file system), made with the permissions a new file gets, or the old file's (`mode`).
bool OutputFile::OpenBeside(const std::string& target, int mode, std::string& error) {
  std::string folder, name;
  SplitPath(target, folder, name);
  if (name.empty() || name == "." || name == "..") return OpenInPlace(target, error);
  constexpr size_t kNameKept = 200;  // room for the dots and letters in NAME_MAX
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary =
        folder + "." + name.substr(0, kNameKept) + "." + Scramble(attempt);
    fd_ = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
               executable_ ? 0777 : 0666);
    if (fd_ >= 0) {
      temporary_ = temporary;
      target_ = target;
      if (mode >= 0 && executable_) mode |= (mode & 0444) >> 2;
      if (mode >= 0) (void)fchmod(fd_, static_cast<mode_t>(mode));
      return true;
    }
    if (errno != EEXIST) break;
  }
  return Fail(std::strerror(errno), error);
}

bool OutputFile::Write(std::string_view bytes, std::string& error) {
  if (fd_ < 0) return Fail("not open", error);
  while (!bytes.empty()) {
    // A pipe or a nearly full disk may take only part of the bytes; the loop goes on with the
    // rest. A signal before any byte was written just repeats the call.
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? std::strerror(errno) : "nothing written", error);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool OutputFile::Close(std::string& error) {
  if (fd_ < 0) return true;
  const int result = close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) return Fail(std::strerror(errno), error);
  if (temporary_.empty()) return true;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(std::strerror(errno), error);
  temporary_.clear();
  return true;
}

bool OutputFile::Fail(const std::string& reason, std::string& error) {
  error = "cannot write " + name_ + ": " + reason;
  GiveUp();
  return false;
}

void OutputFile::GiveUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  target_.clear();
}

bool WriteOutputFile(const std::string& kind, const std::string& path, std::string_view contents,
                     std::string& error) {
  OutputFile file;
  return file.Open(kind, path, error) && file.Write(contents, error) && file.Close(error);
}

}  // namespace hosts
