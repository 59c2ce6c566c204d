// Drive C: as DOS sees it: a directory of the host, read only. The PC resolves DOS names
// (case-insensitive, `\` or `/`, optional `C:`, `..` stopping at the root) into path
// components and asks the drive for them; no name can reach outside the drive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// DOS error codes the drive reports.
enum class DosError : uint16_t {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kReadFault = 30,
};

class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // Reads up to `count` bytes into `out`; the number read, or an error (a device fault,
  // which DOS reports through its critical-error handler).
  virtual std::optional<uint32_t> Read(uint8_t* out, uint32_t count) = 0;
};

class Drive {
 public:
  virtual ~Drive() = default;
  // Names inside the drive, each component as the host spells it, from the root.
  // `components` are DOS names already split; matching is case-insensitive.
  virtual std::unique_ptr<OpenFile> Open(const std::vector<std::string>& components,
                                         DosError* error) = 0;
  // Does the directory exist? Used to validate the current directory.
  virtual bool IsDirectory(const std::vector<std::string>& components) = 0;
  // The current directory inside the drive, as components from the root.
  virtual std::vector<std::string> CurrentDirectory() const = 0;
};

// The absolute path of `path` with every link resolved (as weakly_canonical gives it).
std::filesystem::path ResolvedPath(const std::filesystem::path& path);

// The drive on a host directory. `root` is drive C:; `cwd` is the host's current directory,
// which becomes the current directory when it lies inside `root` (else the root).
std::unique_ptr<Drive> MakeHostDrive(const std::filesystem::path& root,
                                     const std::filesystem::path& cwd);

}  // namespace pc
