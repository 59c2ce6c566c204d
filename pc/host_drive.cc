// Drive C: on a directory of the host. Every component is looked up among the entries of
// the directory reached so far, never joined blindly, and every entry found must resolve
// inside the root, so no DOS name reaches outside the drive.
#include <fcntl.h>
#include <unistd.h>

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

bool Inside(const fs::path& root, const fs::path& p) {
  const fs::path rel = p.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

class HostDrive : public Drive {
 public:
  HostDrive(fs::path root, std::vector<std::string> cwd)
      : root_(std::move(root)), cwd_(std::move(cwd)) {}

  std::unique_ptr<OpenFile> Open(const std::vector<std::string>& components,
                                 DosError* error) override {
    std::optional<fs::path> p = Resolve(components, error);
    if (!p) return nullptr;
    std::error_code ec;
    if (!fs::is_regular_file(*p, ec)) {
      *error = DosError::kAccessDenied;  // a directory, a device, a socket
      return nullptr;
    }
    std::FILE* f = std::fopen(p->c_str(), "rb");
    if (f == nullptr) {
      *error = DosError::kAccessDenied;
      return nullptr;
    }
    *error = DosError::kNone;
    return std::make_unique<HostFile>(f);
  }

  bool IsDirectory(const std::vector<std::string>& components) override {
    DosError error = DosError::kNone;
    const std::optional<fs::path> p = Resolve(components, &error);
    std::error_code ec;
    return p && fs::is_directory(*p, ec);
  }

  std::vector<std::string> CurrentDirectory() const override { return cwd_; }

 private:
  // The entry of `dir` named `name`: the exact spelling first, else the first in order of
  // those that match without case.
  static std::optional<std::string> Match(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    std::optional<std::string> found;
    const std::string upper = UpperDos(name);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      if (entry == name) return entry;
      if (UpperDos(entry) == upper && (!found || entry < *found)) found = entry;
    }
    return found;
  }

  // The host path of `components`, each found in its directory and inside the root.
  std::optional<fs::path> Resolve(const std::vector<std::string>& components,
                                  DosError* error) const {
    fs::path p = root_;
    for (size_t i = 0; i < components.size(); ++i) {
      const bool last = i + 1 == components.size();
      std::error_code ec;
      if (i > 0 && !fs::is_directory(p, ec)) return Fail(error, DosError::kPathNotFound);
      const std::optional<std::string> name = Match(p, components[i]);
      if (!name) return Fail(error, last ? DosError::kFileNotFound : DosError::kPathNotFound);
      p /= *name;
      const fs::path real = fs::weakly_canonical(p, ec);
      if (ec || !Inside(root_, real))
        return Fail(error, last ? DosError::kAccessDenied : DosError::kPathNotFound);
    }
    return p;
  }

  static std::optional<fs::path> Fail(DosError* error, DosError e) {
    *error = e;
    return std::nullopt;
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
  const fs::path c = Canonical(cwd);
  std::vector<std::string> components;
  if (Inside(r, c)) {
    for (const fs::path& part : c.lexically_relative(r)) {
      if (part != ".") components.push_back(part.string());
    }
  }
  return std::make_unique<HostDrive>(r, std::move(components));
}

}  // namespace pc
