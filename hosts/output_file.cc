/*
 * Writes a file through a raw POSIX descriptor and turns each failure into one message naming the
 * file. Open stores the name that Fail later puts into the message, and Fail also closes the
 * descriptor, so after an error the object is closed and a further Write reports "not open".
 */
#include "hosts/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hosts {

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
}

bool OutputFile::Open(const std::string& kind, const std::string& path, std::string& error) {
  name_ = kind + " " + path;
  // O_NONBLOCK makes the open of a FIFO without a reader fail (ENXIO) instead of waiting
  // for one; once open, writes block again as they normally do.
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    return Fail(
        errno == ENXIO ? "nothing reads from it (a FIFO without a reader)" : std::strerror(errno),
        error);
  }
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return Fail(std::strerror(errno), error);
  }
  return true;
}

bool OutputFile::Write(std::string_view bytes, std::string& error) {
  if (fd_ < 0) return Fail("not open", error);
  while (!bytes.empty()) {
    // A pipe or a nearly full disk may take only part of the bytes; the loop goes on with the
    // rest. A signal before any byte was written just repeats the call.
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? std::strerror(errno) : "nothing written", error);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool OutputFile::Close(std::string& error) {
  if (fd_ < 0) return true;
  const int result = close(fd_);
  // Cleared before Fail can run, which would otherwise close the same descriptor number twice.
  fd_ = -1;
  return result == 0 || errno == EINTR || Fail(std::strerror(errno), error);
}

bool OutputFile::Fail(const std::string& reason, std::string& error) {
  error = "cannot write " + name_ + ": " + reason;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  return false;
}

bool WriteOutputFile(const std::string& kind, const std::string& path, std::string_view contents,
                     std::string& error) {
  OutputFile file;
  return file.Open(kind, path, error) && file.Write(contents, error) && file.Close(error);
}

}  // namespace hosts
