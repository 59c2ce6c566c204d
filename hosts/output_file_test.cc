/*
 * Runs WriteOutputFile against real files, FIFOs and devices and compares the outcome and the
 * exact messages. Each test works in a folder named after itself, removed afterwards. The case
 * that could block runs in a forked child, so the test process itself cannot hang on the open.
 */
#include "hosts/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace hosts {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("output_file_test_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// In a child with an alarm, so that an open that waits fails the test instead of hanging
// it: 0 when the write was refused with `expected` as its message, 1 when it went
// otherwise, and SIGALRM's status when it blocked.
int RefusedInAChild(const std::string& path, const std::string& expected) {
  const pid_t child = fork();
  if (child == 0) {
    // If the open waits, the default action of SIGALRM ends the child after five seconds.
    alarm(5);
    std::string error;
    const bool written = WriteOutputFile("dump", path, "contents\n", error);
    // Leaves without running exit handlers or flushing stdio buffers, which the child inherited
    // from the test process.
    _exit(!written && error == expected ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by SIGALRM, signal 14, gives 142, distinct from the child's own 0 and 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(OutputFileTest, AFifoWithoutAReaderIsRefusedAtOnce) {
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(RefusedInAChild(fifo, "cannot write dump " + fifo +
                                      ": nothing reads from it (a FIFO without a reader)"),
            0);
}

TEST_F(OutputFileTest, AFifoWithAReaderGetsTheContents) {
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A nonblocking open for reading succeeds without a writer, so one process can hold both ends.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_TRUE(WriteOutputFile("dump", fifo, "through the pipe\n", error)) << error;
  char buffer[64] = {};
  // 16 characters and the newline. They wait in the pipe after the writer has closed, because the
  // reader is still open.
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 17);
  EXPECT_STREQ(buffer, "through the pipe\n");
  close(reader);
}

TEST_F(OutputFileTest, FailuresNameTheFileAndWhy) {
  const std::string missing = (dir / "no-such-folder" / "x.dump").string();
  // The cases fail at different steps: /dev/full opens but refuses the write, while the missing
  // folder and the directory already fail in the open.
  const struct {
    std::string path, error;
  } cases[] = {
      {"/dev/full", "cannot write dump /dev/full: No space left on device"},
      {missing, "cannot write dump " + missing + ": No such file or directory"},
      {dir.string(), "cannot write dump " + dir.string() + ": Is a directory"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteOutputFile("dump", c.path, "x", error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(OutputFileTest, AnExistingFileIsReplaced) {
  const std::string path = (dir / "old.txt").string();
  // The temporary stream closes at the end of the statement, so the old content is on disk before
  // it is replaced. It is longer than the new text, so a missing truncation would show.
  std::ofstream(path) << "a much longer old content\n";
  std::string error;
  ASSERT_TRUE(WriteOutputFile("dump", path, "new\n", error)) << error;
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "new\n");
}

}  // namespace
}  // namespace hosts
