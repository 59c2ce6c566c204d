// Files a run writes for its user: screen dumps, and whatever else a host option asks to
// be written (pictures, recordings). One way to open and write them, so that every such
// file fails the same way: a message naming it, and the run's status 125.
#pragma once

#include <string>
#include <string_view>

namespace hosts {

// The exit status of a run whose output file could not be written, unless the run
// already ends with a status of the host (a headless stop, a signal).
inline constexpr int kOutputFailedStatus = 125;

// A file opened for writing. Opening never blocks: a FIFO without a reader (or anything
// else that would make the open wait) is refused rather than waited for.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or truncates `path`, a `kind` of file ("dump", "recording"). False and `error`
  // ("cannot write KIND PATH: reason") when it cannot be opened for writing at once.
  bool Open(const std::string& kind, const std::string& path, std::string& error);
  // Writes all of `bytes`. False and `error` on a failure (a full disk, /dev/full).
  bool Write(std::string_view bytes, std::string& error);
  // Closes the file; false and `error` when the last of it could not be written.
  bool Close(std::string& error);
  bool is_open() const { return fd_ >= 0; }

 private:
  bool Fail(const std::string& reason, std::string& error);
  int fd_ = -1;
  std::string name_;  // "KIND PATH"
};

// Opens `path`, writes `contents`, closes it; false and `error` naming the file when any
// step fails.
bool WriteOutputFile(const std::string& kind, const std::string& path, std::string_view contents,
                     std::string& error);

}  // namespace hosts
