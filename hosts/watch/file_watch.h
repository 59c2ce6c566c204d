// Tells when a file is saved, through inotify on its folder: editors save in place (the
// file is written and closed) or by renaming a new file over the old one, and both are
// seen. Reading the events never blocks; the descriptor is what a wait polls.
#pragma once

#include <filesystem>
#include <string>

namespace hosts {

class FileWatch {
 public:
  // False from ok() with `error` set when the folder cannot be watched.
  FileWatch(const std::filesystem::path& file, std::string& error);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Readable when events have arrived.
  int fd() const { return fd_; }
  // Takes every event that has arrived; true when one of them saved, created, moved in or
  // removed the file.
  bool TakeChanges();
  // Takes events until none has come for `quiet_ms`: an editor's save may be several steps
  // (the old file moved away, the new one created, then written), and the file is read once
  // they are done.
  void Settle(int quiet_ms);

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace hosts
