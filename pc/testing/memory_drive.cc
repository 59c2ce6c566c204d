/*
 * Answers a drive's lookups from two maps keyed by upper-cased paths. Component lists are joined
 * into the same form before a lookup, which is what makes case irrelevant. A directory exists if
 * it was added or if some stored path lies below it. Opening hands out a copy of the contents with
 * its own read position, and a failed open derives its error from what exists at the path and at
 * its parent.
 */
#include "pc/testing/memory_drive.h"

#include <algorithm>
#include <cstring>

#include "pc/dos_names.h"

namespace pc::testing {

namespace {

class MemoryFile : public OpenFile {
 public:
  // `fail` is kept by reference, so the drive must outlive the files it opened.
  MemoryFile(std::string contents, const bool& fail)
      : contents_(std::move(contents)), fail_(fail) {}
  std::optional<uint32_t> Read(uint8_t* out, uint32_t count) override {
    if (fail_) return std::nullopt;
    // `pos_` never passes the size, so the subtraction cannot wrap. At the end of the file the
    // answer is 0 bytes, which differs from the empty optional of a failed read.
    const size_t n = std::min<size_t>(count, contents_.size() - pos_);
    std::memcpy(out, contents_.data() + pos_, n);
    pos_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  std::string contents_;
  size_t pos_ = 0;
  const bool& fail_;  // the drive's switch, so a test can turn faults on after the open
};

std::string Key(const std::vector<std::string>& components) {
  std::string key;
  for (const std::string& c : components) {
    if (!key.empty()) key.push_back('/');
    key += UpperDos(c);
  }
  return key;
}

}  // namespace

void MemoryDrive::AddFile(const std::string& path, std::string contents) {
  files_[UpperDos(path)] = std::move(contents);
}

void MemoryDrive::AddDirectory(const std::string& path) { directories_[UpperDos(path)] = true; }

bool MemoryDrive::IsDirectory(const std::vector<std::string>& components) {
  const std::string key = Key(components);
  // The empty key is the root, which exists even on an empty drive.
  if (key.empty() || directories_.contains(key)) return true;
  // The slash keeps a longer name from matching: GAMES/A.TXT must not make GAME a directory.
  const std::string prefix = key + '/';
  const auto has_prefix = [&prefix](const auto& entry) { return entry.first.starts_with(prefix); };
  return std::ranges::any_of(files_, has_prefix) || std::ranges::any_of(directories_, has_prefix);
}

std::unique_ptr<OpenFile> MemoryDrive::Open(const std::vector<std::string>& components,
                                            DosError* error) {
  const auto it = files_.find(Key(components));
  if (it != files_.end()) {
    *error = DosError::kNone;
    return std::make_unique<MemoryFile>(vanish_on_open ? std::string() : it->second, fail_reads);
  }
  if (IsDirectory(components)) {
    *error = DosError::kAccessDenied;
  } else {
    // An empty list is the root and was answered above, so there is a last component to drop.
    const std::vector<std::string> parent(components.begin(), components.end() - 1);
    *error = IsDirectory(parent) ? DosError::kFileNotFound : DosError::kPathNotFound;
  }
  return nullptr;
}

}  // namespace pc::testing
