#include "hosts/web/page_drive.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "pc/dos_names.h"

namespace hosts {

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

std::string Key(const std::vector<std::string>& components) {
  std::string key;
  for (const std::string& c : components) {
    if (!key.empty()) key.push_back('/');
    key += pc::UpperDos(c);
  }
  return key;
}

class PageFileReader : public pc::OpenFile {
 public:
  explicit PageFileReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  std::optional<uint32_t> Read(uint8_t* out, uint32_t count) override {
    const size_t n = std::min<size_t>(count, bytes_.size() - at_);
    if (n > 0) std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

class PageDrive : public pc::Drive {
 public:
  PageDrive(std::vector<PageFile> files, const std::string& current_directory) {
    for (PageFile& f : files) {
      std::vector<std::string> parts = Components(f.path);
      if (parts.empty()) continue;
      for (size_t n = 1; n < parts.size(); ++n) {
        directories_.emplace(Key({parts.begin(), parts.begin() + static_cast<long>(n)}), true);
      }
      files_[Key(parts)] = std::move(f.bytes);
    }
    std::vector<std::string> cwd = Components(current_directory);
    if (IsDirectory(cwd)) cwd_ = std::move(cwd);
  }

  std::unique_ptr<pc::OpenFile> Open(const std::vector<std::string>& components,
                                     pc::DosError* error) override {
    const auto it = files_.find(Key(components));
    if (it != files_.end()) {
      *error = pc::DosError::kNone;
      return std::make_unique<PageFileReader>(it->second);
    }
    if (IsDirectory(components)) {
      *error = pc::DosError::kAccessDenied;
    } else {
      const std::vector<std::string> parent(components.begin(),
                                            components.end() - (components.empty() ? 0 : 1));
      *error = IsDirectory(parent) ? pc::DosError::kFileNotFound : pc::DosError::kPathNotFound;
    }
    return nullptr;
  }

  bool IsDirectory(const std::vector<std::string>& components) override {
    return components.empty() || directories_.contains(Key(components));
  }

  std::vector<std::string> CurrentDirectory() const override { return cwd_; }

 private:
  std::map<std::string, std::vector<uint8_t>> files_;  // by upper-cased path
  std::map<std::string, bool> directories_;
  std::vector<std::string> cwd_;
};

}  // namespace

std::unique_ptr<pc::Drive> MakePageDrive(std::vector<PageFile> files,
                                         const std::string& current_directory) {
  return std::make_unique<PageDrive>(std::move(files), current_directory);
}

}  // namespace hosts
