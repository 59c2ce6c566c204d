// Files a run writes for its user: screen dumps, and whatever else a host option asks to
// be written (pictures, recordings). One way to open and write them, so that every such
// file fails the same way: a message naming it, and the run's status 125.
//
// A regular file is never written in place: the bytes go to a new file beside it, which
// takes the file's name only once it is complete, so a write that fails part way (a full
// disk, a file-size limit) leaves the old file as it was and nothing else behind. What is
// no regular file (a FIFO, a device such as /dev/null) is written as it stands, and "-" is
// standard output.
#pragma once

#include <string>
#include <string_view>

namespace hosts {

// The exit status of a run whose output file could not be written, unless the run
// already ends with a status of the host (a headless stop, a signal).
inline constexpr int kOutputFailedStatus = 125;

// The name that stands for standard output.
inline constexpr std::string_view kStandardOutputName = "-";

inline bool IsStandardOutput(std::string_view path) { return path == kStandardOutputName; }

// A file opened for writing. Opening never blocks: a FIFO without a reader (or anything
// else that would make the open wait) is refused rather than waited for.
class OutputFile {
 public:
  OutputFile() = default;
  // A file not closed yet is given up: the target keeps what it had.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` (or standard output for "-"), a `kind` of file ("dump", "recording"), to
  // be written anew. False and `error` ("cannot write KIND PATH: reason") when it cannot be
  // opened for writing at once. An `executable` file (a program) may be run by whoever may
  // read it: a new one gets the execute permissions the umask allows, a replaced one those
  // of its read permissions.
  bool Open(const std::string& kind, const std::string& path, std::string& error,
            bool executable = false);
  // Writes all of `bytes`. False and `error` on a failure (a full disk, /dev/full); the
  // file is then given up.
  bool Write(std::string_view bytes, std::string& error);
  // Completes the file: from now on the target holds what was written. False and `error`
  // when the last of it could not be written; the target then keeps what it had.
  bool Close(std::string& error);
  bool is_open() const { return fd_ >= 0; }

 private:
  bool OpenInPlace(const std::string& path, std::string& error);
  bool OpenBeside(const std::string& target, int mode, std::string& error);
  bool Fail(const std::string& reason, std::string& error);
  void GiveUp();

  int fd_ = -1;
  std::string name_;       // "KIND PATH"
  std::string target_;     // the file the complete one replaces (empty: written in place)
  std::string temporary_;  // the file being written until then
  bool executable_ = false;
};

// Opens `path`, writes `contents`, closes it; false and `error` naming the file when any
// step fails.
bool WriteOutputFile(const std::string& kind, const std::string& path, std::string_view contents,
                     std::string& error);

}  // namespace hosts
