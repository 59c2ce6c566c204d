#include "hosts/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hosts {
namespace {

bool IsDevNull(int fd) {
  struct stat seen = {};
  struct stat null = {};
  return fstat(fd, &seen) == 0 && stat("/dev/null", &null) == 0 && seen.st_rdev == null.st_rdev &&
         S_ISCHR(seen.st_mode);
}

// In a child, so that the test binary's own descriptors stay as they are: closes `closed`,
// opens the missing ones, then opens a file, which must not take a standard number.
int ChildClosing(std::initializer_list<int> closed) {
  const pid_t child = fork();
  if (child == 0) {
    for (int fd : closed) close(fd);
    OpenClosedStandardDescriptors();
    bool ok = open("/dev/zero", O_RDONLY) > STDERR_FILENO;
    for (int fd : closed) ok = ok && IsDevNull(fd);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesBecomeDevNull) {
  EXPECT_EQ(ChildClosing({STDOUT_FILENO}), 0);
  EXPECT_EQ(ChildClosing({STDERR_FILENO}), 0);
  EXPECT_EQ(ChildClosing({STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}), 0);
  EXPECT_EQ(ChildClosing({STDIN_FILENO, STDERR_FILENO}), 0);
}

TEST(StandardDescriptors, OpenOnesAreLeftAlone) {
  struct stat before = {};
  struct stat after = {};
  ASSERT_EQ(fstat(STDOUT_FILENO, &before), 0);
  OpenClosedStandardDescriptors();
  ASSERT_EQ(fstat(STDOUT_FILENO, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_dev, after.st_dev);
}

}  // namespace
}  // namespace hosts
