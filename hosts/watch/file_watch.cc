/*
 * Watches the folder because a watch on the file itself would stay with the old inode when a save
 * renames a new file over it. The constructor opens a non-blocking inotify descriptor, TakeChanges
 * drains it and compares names, and Settle repeats that until the descriptor stays quiet.
 */
#include "hosts/watch/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace hosts {

namespace {

constexpr uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

}  // namespace

FileWatch::FileWatch(const std::filesystem::path& file, std::string& error)
    : name_(file.filename().string()) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), kChanges) < 0) {
    // The message is built before close, which could change errno.
    error = folder.string() + ": cannot watch the folder: " + std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
}

FileWatch::~FileWatch() {
  if (fd_ >= 0) close(fd_);
}

bool FileWatch::TakeChanges() {
  bool changed = false;
  alignas(inotify_event) std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return changed;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof event;
      // The kernel pads the name with NULs and len counts them, so strnlen finds where the name
      // ends.
      if (event.len > 0 && name_ == std::string(name, strnlen(name, event.len))) changed = true;
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

void FileWatch::Settle(int quiet_ms) {
  TakeChanges();
  pollfd watched = {fd_, POLLIN, 0};
  while (poll(&watched, 1, quiet_ms) > 0) TakeChanges();
}

}  // namespace hosts
