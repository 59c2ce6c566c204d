#include "hosts/watch/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace hosts {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_DELETE_SELF | IN_MOVE_SELF;
// The folder itself went away or was moved: its watch no longer shows the way.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;
// Folders and links gone through while the watches are set: more links than the kernel
// follows, and room for folders that come and go meanwhile.
constexpr int kMostSteps = 64;

bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

FileWatch::FileWatch(const fs::path& file, std::string& error) {
  std::error_code ec;
  file_ = fs::absolute(file, ec).lexically_normal();
  // The folder as the user named it, for a message.
  const fs::path named = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const fs::path folder = file_.parent_path();
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  int why = errno;
  if (fd_ >= 0 && !IsDirectory(folder)) why = fs::exists(folder, ec) ? ENOTDIR : ENOENT;
  if (fd_ >= 0 && IsDirectory(folder)) {
    Arm();
    if (problem_.empty()) return;
    error = problem_;
  } else {
    error = named.string() + ": cannot watch the folder: " + std::strerror(why);
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

FileWatch::~FileWatch() {
  if (fd_ >= 0) close(fd_);
}

// The watches for the way to the file as it stands now. A folder watched already keeps its
// watch (inotify gives the same one again), so nothing that comes meanwhile is lost; the
// watches no longer on the way go. The way may change while it is set: a folder that goes
// before its watch is set passes the watch to the folder above it, and a missing folder that
// is there once the folder above it is watched is gone into.
void FileWatch::Arm() {
  const std::vector<Point> before = std::exchange(points_, {});
  problem_.clear();
  fs::path path = file_;
  for (int step = 0; step < kMostSteps; ++step) {
    // The nearest folder on the way to `path` that is there, and the name in it that leads on.
    fs::path folder = path.parent_path();
    std::string name = path.filename().string();
    while (!IsDirectory(folder) && folder.has_relative_path()) {
      name = folder.filename().string();
      folder = folder.parent_path();
    }
    const int wd = inotify_add_watch(fd_, folder.c_str(), kChanges);
    if (wd < 0 && (errno == ENOENT || errno == ENOTDIR)) continue;
    if (wd < 0) {
      problem_ = folder.string() + ": cannot watch the folder: " + std::strerror(errno);
      break;
    }
    points_.push_back({wd, name});
    if (folder != path.parent_path()) {
      if (IsDirectory(folder / name)) continue;
      break;
    }
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) break;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = (target.is_absolute() ? target : path.parent_path() / target).lexically_normal();
  }
  for (const Point& old : before) {
    if (!Ours(old.wd)) inotify_rm_watch(fd_, old.wd);
  }
}

bool FileWatch::Ours(int wd) const {
  return std::ranges::any_of(points_, [wd](const Point& p) { return p.wd == wd; });
}

bool FileWatch::Concerns(int wd, const std::string& name) const {
  return std::ranges::any_of(points_, [&](const Point& p) { return p.wd == wd && p.name == name; });
}

bool FileWatch::TakeChanges() {
  if (fd_ < 0) return false;
  bool changed = false;
  alignas(inotify_event) std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      // Events were lost: anything may have happened.
      if ((event.mask & IN_Q_OVERFLOW) != 0) changed = true;
      // The last words of a watch no longer on the way.
      if (!Ours(event.wd)) continue;
      if ((event.mask & kFolderGone) != 0) changed = true;
      if (event.len > 0 && Concerns(event.wd, std::string(name, strnlen(name, event.len)))) {
        changed = true;
      }
    }
  }
  if (changed) Arm();
  return changed;
}

}  // namespace hosts
