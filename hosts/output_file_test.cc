#include "hosts/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// `body` in a child process; its exit status (128 + n for a signal).
int InAChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(5);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(OutputFileTest, AnExistingFileIsReplaced) {
  const std::string path = (dir / "old.txt").string();
  std::ofstream(path) << "a much longer old content\n";
  std::string error;
  ASSERT_TRUE(WriteOutputFile("dump", path, "new\n", error)) << error;
  EXPECT_EQ(Contents(path), "new\n");
}

// The file is written under another name beside the target, which keeps its old contents
// until the new ones are complete.
TEST_F(OutputFileTest, TheTargetChangesOnlyWhenTheFileIsComplete) {
  const fs::path path = dir / "run.cast";
  std::ofstream(path) << "old\n";
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open("recording", path.string(), error)) << error;
  ASSERT_TRUE(file.Write("first half, ", error)) << error;
  EXPECT_EQ(Contents(path), "old\n");
  ASSERT_TRUE(file.Write("second half\n", error)) << error;
  EXPECT_EQ(Contents(path), "old\n");
  ASSERT_TRUE(file.Close(error)) << error;
  EXPECT_EQ(Contents(path), "first half, second half\n");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"run.cast"});
}

// A write that fails part way (here a file-size limit, as a full disk would) leaves the
// old file as it was and nothing else behind, written whole or in parts; and a file given
// up before it is closed leaves the old one too.
TEST_F(OutputFileTest, AFailedWriteLeavesTheOldFileAsItWas) {
  const fs::path path = dir / "screen.txt";
  const std::string big(64 * 1024, 'x');
  const struct {
    std::string kind;
    std::function<bool(const std::string& kind, std::string& error)> write;
  } ways[] = {
      {"dump",
       [&](const std::string& kind, std::string& error) {
         return WriteOutputFile(kind, path.string(), big, error);
       }},
      {"recording",
       [&](const std::string& kind, std::string& error) {
         OutputFile file;
         return file.Open(kind, path.string(), error) && file.Write("header\n", error) &&
                file.Write(big, error) && file.Close(error);
       }},
  };
  for (const auto& way : ways) {
    std::ofstream(path) << "the good old screen\n";
    const int status = InAChild([&] {
      const rlimit limit = {8192, 8192};
      std::signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
      std::string error;
      if (way.write(way.kind, error)) return 1;
      return error == "cannot write " + way.kind + " " + path.string() + ": File too large" ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << way.kind;
    EXPECT_EQ(Contents(path), "the good old screen\n");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"screen.txt"});
  }
  {
    OutputFile abandoned;
    std::string error;
    ASSERT_TRUE(abandoned.Open("recording", path.string(), error)) << error;
    ASSERT_TRUE(abandoned.Write("never finished", error)) << error;
  }
  EXPECT_EQ(Contents(path), "the good old screen\n");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"screen.txt"});
}

// A name that is a link has the file it leads to replaced, the link staying; the new file
// keeps the old one's permissions.
TEST_F(OutputFileTest, ALinkLeadsToTheFileReplacedAndItsModeStays) {
  const fs::path real = dir / "real.txt";
  const fs::path link = dir / "link.txt";
  std::ofstream(real) << "old\n";
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  fs::create_symlink("real.txt", link);
  std::string error;
  ASSERT_TRUE(WriteOutputFile("dump", link.string(), "new\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Contents(real), "new\n");
  struct stat seen = {};
  ASSERT_EQ(stat(real.c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// "-" is standard output, never a file of that name; a failure there says so.
TEST_F(OutputFileTest, ADashIsStandardOutput) {
  const fs::path out = dir / "out";
  fs::create_directories(dir / "cwd");
  const auto to = [&](const char* file, const std::string& expected_error) {
    return InAChild([&] {
      const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || chdir((dir / "cwd").c_str()) != 0) return 3;
      std::string error;
      const bool written = WriteOutputFile("dump", "-", "to standard output\n", error);
      return written == expected_error.empty() && error == expected_error ? 0 : 1;
    });
  };
  EXPECT_EQ(to(out.c_str(), ""), 0);
  EXPECT_EQ(Contents(out), "to standard output\n");
  EXPECT_TRUE(fs::is_empty(dir / "cwd"));
  EXPECT_EQ(to("/dev/full", "cannot write dump to standard output: No space left on device"), 0);
}

}  // namespace
}  // namespace hosts
