// Tells when a file is saved, through inotify on the folders on its way. Editors save in
// place (the file written and closed), by renaming a new file over the old one, or with a
// backup (the old one moved aside, a new one written); each is seen, and only what happens
// to the file itself counts, never a change of another file in its folder. The way is set
// again whenever it changes: a folder removed is waited for in the nearest folder above
// that is still there, and seen again once it is made again; a file that is a symbolic
// link is watched in its own folder and at its target's place. Reading the events never
// blocks; the descriptor is what a wait polls.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hosts {

class FileWatch {
 public:
  // False from ok() with `error` set when the file's folder cannot be watched.
  FileWatch(const std::filesystem::path& file, std::string& error);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Readable when events have arrived.
  int fd() const { return fd_; }
  // Takes every event that has arrived; true when one of them saved, created, moved in or
  // removed the file, or changed the way to it (a folder or a link on it), or when the
  // file can no longer be watched.
  bool TakeChanges();
  // Why the file can no longer be watched (a folder on its way that inotify refuses);
  // empty while it is watched.
  const std::string& problem() const { return problem_; }

 private:
  // A folder watched for one name in it: the file's, a link's on the way, or that of the
  // first folder on the way that is missing.
  struct Point {
    int wd;
    std::string name;
  };

  void Arm();
  bool Concerns(int wd, const std::string& name) const;
  bool Ours(int wd) const;

  int fd_ = -1;
  std::filesystem::path file_;  // absolute
  std::vector<Point> points_;
  std::string problem_;
};

}  // namespace hosts
