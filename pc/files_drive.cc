/*
 * Serves a read-only drive from two indexes built once in the constructor: file bytes by path, and
 * the set of directories those paths imply. Key gives stored paths and looked-up names the same
 * upper-cased form, which is what makes matching ignore case. Open hands out readers that refer to
 * the stored bytes without copying them, so the drive must outlive every file opened from it.
 */
#include "pc/files_drive.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "pc/dos_names.h"

namespace pc {

namespace {

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Joins the first `count` components, so a shorter count gives the key of a parent directory:
// {"a", "b.txt"} with 1 gives "A", with 2 "A/B.TXT".
std::string Key(const std::vector<std::string>& components, size_t count) {
  std::string key;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) key += '/';
    key += UpperDos(components[i]);
  }
  return key;
}

class HeldFile : public OpenFile {
 public:
  explicit HeldFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  std::optional<uint32_t> Read(uint8_t* out, uint32_t count) override {
    // `at_` never passes the size, so the subtraction cannot wrap; at the end of the file the read
    // returns 0, not an error.
    const size_t n = std::min<size_t>(count, bytes_.size() - at_);
    if (n > 0) std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

class FilesDrive : public Drive {
 public:
  FilesDrive(std::vector<DriveFile> files, const std::string& current_directory) {
    for (DriveFile& file : files) {
      const std::vector<std::string> parts = Components(file.path);
      if (parts.empty()) continue;
      // "A/B/C.TXT" records "A" and "A/B"; the root is never stored, as IsDirectory accepts an
      // empty list by itself.
      for (size_t n = 1; n < parts.size(); ++n) directories_.insert(Key(parts, n));
      files_.emplace(Key(parts, parts.size()), std::move(file.bytes));
    }
    std::vector<std::string> cwd = Components(current_directory);
    // An unknown directory leaves `cwd_` empty, which is the root. The check needs `directories_`
    // complete, so it comes after the loop.
    if (IsDirectory(cwd)) cwd_ = std::move(cwd);
  }

  std::unique_ptr<OpenFile> Open(const std::vector<std::string>& components,
                                 DosError* error) override {
    const auto it = files_.find(Key(components, components.size()));
    if (it != files_.end()) {
      *error = DosError::kNone;
      return std::make_unique<HeldFile>(it->second);
    }
    if (IsDirectory(components)) {
      *error = DosError::kAccessDenied;
    } else {
      // A missing name counts as file not found only if its parent exists; otherwise the path
      // itself is wrong.
      const std::vector<std::string> parent(components.begin(),
                                            components.end() - (components.empty() ? 0 : 1));
      *error = IsDirectory(parent) ? DosError::kFileNotFound : DosError::kPathNotFound;
    }
    return nullptr;
  }

  bool IsDirectory(const std::vector<std::string>& components) override {
    return components.empty() || directories_.contains(Key(components, components.size()));
  }

  std::vector<std::string> CurrentDirectory() const override { return cwd_; }

 private:
  std::map<std::string, std::vector<uint8_t>> files_;  // by upper-cased path
  std::set<std::string> directories_;
  std::vector<std::string> cwd_;
};

}  // namespace

std::unique_ptr<Drive> MakeFilesDrive(std::vector<DriveFile> files,
                                      const std::string& current_directory) {
  return std::make_unique<FilesDrive>(std::move(files), current_directory);
}

}  // namespace pc
