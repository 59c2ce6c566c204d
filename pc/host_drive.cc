// Drive C: on a directory of the host. A name is walked component by component on open
// descriptors: each component is looked up among the entries of the directory descriptor
// reached so far (never joined blindly), opened relative to it, and only then checked: the
// kernel's own record of what was opened (/proc/self/fd) must lie inside the root. Links
// that stay inside the drive work; one that leads out, even one swapped while the name is
// walked, is refused, because the check is made on what was opened, not on a name that
// could change before it is opened again. The last component is opened as a path only
// (O_PATH, which touches no device and waits on no FIFO) and reopened for reading only
// when it is a regular file inside the root.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <system_error>

#include "pc/dos_names.h"
#include "pc/drive.h"

namespace pc {

namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

class HostFile : public OpenFile {
 public:
  explicit HostFile(std::FILE* f) : file_(f) {}
  std::optional<uint32_t> Read(uint8_t* out, uint32_t count) override {
    const size_t n = std::fread(out, 1, count, file_.get());
    if (n < count && std::ferror(file_.get()) != 0) return std::nullopt;
    return static_cast<uint32_t>(n);
  }

 private:
  std::unique_ptr<std::FILE, FileCloser> file_;
};

// An owned descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) close(fd_);
      fd_ = other.Release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool Inside(const fs::path& root, const fs::path& p) {
  const fs::path rel = p.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Where the kernel says `fd` lies, or nothing when it cannot tell.
std::optional<fs::path> OpenedPath(int fd) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink(ProcPath(fd).c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
  return fs::path(std::string(buffer, static_cast<size_t>(n)));
}

// The entry of directory `dir` named `name`: the exact spelling first, else the first in
// order of those that match without case.
std::optional<std::string> Match(int dir, const std::string& name) {
  const int listing = dup(dir);
  if (listing < 0) return std::nullopt;
  DIR* d = fdopendir(listing);
  if (d == nullptr) {
    close(listing);
    return std::nullopt;
  }
  rewinddir(d);
  std::optional<std::string> found;
  const std::string upper = UpperDos(name);
  while (const dirent* entry = readdir(d)) {
    const std::string entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (entry_name == name) {
      found = entry_name;
      break;
    }
    if (UpperDos(entry_name) == upper && (!found || entry_name < *found)) found = entry_name;
  }
  closedir(d);
  return found;
}

class HostDrive : public Drive {
 public:
  HostDrive(fs::path root, std::vector<std::string> cwd)
      : root_(std::move(root)), cwd_(std::move(cwd)) {}

  std::unique_ptr<OpenFile> Open(const std::vector<std::string>& components,
                                 DosError* error) override {
    if (components.empty()) return Refuse(error, DosError::kAccessDenied);  // the root
    std::vector<std::string> directories(components.begin(), components.end() - 1);
    const Fd dir = WalkDirectories(directories, error);
    if (!dir) return nullptr;
    const std::optional<std::string> name = Match(dir.get(), components.back());
    if (!name) return Refuse(error, DosError::kFileNotFound);
    const Fd path(openat(dir.get(), name->c_str(), O_PATH | O_CLOEXEC));
    struct stat seen {};
    if (!path || fstat(path.get(), &seen) != 0) return Refuse(error, DosError::kFileNotFound);
    // A directory, a device, a FIFO, a socket, or anything outside the drive.
    if (!S_ISREG(seen.st_mode) || !OpenedInside(path.get())) {
      return Refuse(error, DosError::kAccessDenied);
    }
    // Reopening through the descriptor reads the very file just checked.
    Fd file(open(ProcPath(path.get()).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!file || fstat(file.get(), &opened) != 0 || opened.st_ino != seen.st_ino ||
        opened.st_dev != seen.st_dev) {
      return Refuse(error, DosError::kAccessDenied);
    }
    std::FILE* f = fdopen(file.get(), "rb");
    if (f == nullptr) return Refuse(error, DosError::kAccessDenied);
    file.Release();
    *error = DosError::kNone;
    return std::make_unique<HostFile>(f);
  }

  bool IsDirectory(const std::vector<std::string>& components) override {
    DosError error = DosError::kNone;
    return static_cast<bool>(WalkDirectories(components, &error));
  }

  std::vector<std::string> CurrentDirectory() const override { return cwd_; }

 private:
  bool OpenedInside(int fd) const {
    const std::optional<fs::path> where = OpenedPath(fd);
    return where && (*where == root_ || Inside(root_, *where));
  }

  // The directory `components` name, opened and checked inside the root at every step;
  // an empty Fd and kPathNotFound when a component is missing, not a directory or
  // outside.
  Fd WalkDirectories(const std::vector<std::string>& components, DosError* error) const {
    Fd dir(open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return Fail(error);
    for (const std::string& component : components) {
      const std::optional<std::string> name = Match(dir.get(), component);
      if (!name) return Fail(error);
      Fd next(openat(dir.get(), name->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!next || !OpenedInside(next.get())) return Fail(error);
      dir = std::move(next);
    }
    return dir;
  }

  static Fd Fail(DosError* error) {
    *error = DosError::kPathNotFound;
    return Fd();
  }

  static std::unique_ptr<OpenFile> Refuse(DosError* error, DosError e) {
    *error = e;
    return nullptr;
  }

  fs::path root_;
  std::vector<std::string> cwd_;
};

}  // namespace

// The kernel names the file a descriptor opened: one open and one readlink for the whole
// path, where a walk would read every component's link.
fs::path ResolvedPath(const fs::path& p) {
  const int fd = open(p.c_str(), O_PATH | O_CLOEXEC);
  if (fd >= 0) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target);
    close(fd);
    if (n > 0 && static_cast<size_t>(n) < sizeof target && target[0] == '/') {
      return fs::path(std::string(target, static_cast<size_t>(n)));
    }
  }
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p : c;
}

namespace {

fs::path Canonical(const fs::path& p) { return ResolvedPath(p); }

}  // namespace

std::unique_ptr<Drive> MakeHostDrive(const fs::path& root, const fs::path& cwd) {
  const fs::path r = Canonical(root);
  const fs::path c = cwd == root ? r : Canonical(cwd);
  std::vector<std::string> components;
  if (Inside(r, c)) {
    for (const fs::path& part : c.lexically_relative(r)) {
      if (part != ".") components.push_back(part.string());
    }
  }
  return std::make_unique<HostDrive>(r, std::move(components));
}

}  // namespace pc
