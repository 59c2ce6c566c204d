/*
 * Pins down which output files are accepted, and the exact message for those refused, on real
 * files in a scratch folder. The helpers build headless options by hand and return the error text,
 * empty for a pass, so a case states its outcome as one string. The order of steps within a test
 * matters: a target not yet written is compared by its path, one already written by its inode.
 */
#include "hosts/output_targets.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hosts {
namespace {

namespace fs = std::filesystem;

class OutputTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("output_targets_test_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Makes the scratch folder along with the drive; Write creates no folders, so this has to come
    // first.
    fs::create_directories(dir / "drive");
    // The script lies in the drive and the program beside it, so a refusal of the script also
    // shows that its own message wins over the drive's.
    inputs = {Write("drive/show.scr", "QUIT\n"), Write("PROG.EXE", "MZ"), (dir / "drive").string()};
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& contents) const {
    // The temporary stream closes at the end of this statement, so the contents are in the file
    // before the path is used.
    std::ofstream(dir / name, std::ios::binary) << contents;
    return (dir / name).string();
  }
  // The message of the check of a headless run with these options, "" when it passes.
  std::string Check(const std::string& dump, const std::string& record = "",
                    const std::vector<std::string>& token_files = {}) const {
    HostOptions options;
    options.headless = true;
    if (!dump.empty()) options.dump_files = {dump};
    if (!record.empty()) options.record_files = {record};
    // Tokens become timeline events, which the check reads only because the options are headless.
    for (const std::string& file : token_files) {
      TimelineEvent event;
      event.action = TimelineAction::kDump;
      event.file = file;
      options.timeline.events.push_back(event);
    }
    std::string error;
    return CheckOutputTargets(options, inputs, error) ? "" : error;
  }

  // The same for several --dump and --record files and --screens.
  std::string CheckMany(const std::vector<std::string>& dumps,
                        const std::vector<std::string>& records, const std::string& screens = "") {
    HostOptions options;
    options.headless = true;
    options.dump_files = dumps;
    options.record_files = records;
    options.screens = screens;
    std::string error;
    return CheckOutputTargets(options, inputs, error) ? "" : error;
  }

  fs::path dir;
  RunInputs inputs;
};

// Links, other spellings and hard links of the inputs are the inputs.
TEST_F(OutputTargetsTest, TheRunsInputsAreRefusedUnderAnyName) {
  const std::string drive = (dir / "drive").string();
  // The two links test different things: the symbolic one is followed by stat, while the hard one
  // is a second name with the same inode. Both lie outside the drive, so the drive test cannot be
  // what refuses them.
  fs::create_symlink(dir / "drive/show.scr", dir / "link.scr");
  fs::create_hard_link(dir / "PROG.EXE", dir / "HARD.EXE");
  // Starts like none of the known outputs, so it counts as the user's own file.
  Write("drive/study.txt", "a text the viewer shows\n");
  const struct {
    std::string target, message;
  } cases[] = {
      {inputs.script_file, "--dump " + inputs.script_file + ": that is the script the run reads"},
      {drive + "/../drive/./show.scr",
       "--dump " + drive + "/../drive/./show.scr: that is the script the run reads"},
      {(dir / "link.scr").string(),
       "--dump " + (dir / "link.scr").string() + ": that is the script the run reads"},
      {(dir / "HARD.EXE").string(),
       "--dump " + (dir / "HARD.EXE").string() + ": that is the program file the run reads"},
      {drive + "/study.txt", "--dump " + drive + "/study.txt: that is a file of drive C: (" +
                                 fs::canonical(drive).string() + "), which the run reads"},
      {drive + "/new.txt", ""},
      {(dir / "elsewhere.txt").string(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Check(c.target), c.message) << c.target;
}

// An earlier run's output in the drive is replaced as usual: the same command runs twice.
TEST_F(OutputTargetsTest, EarlierOutputsInTheDriveMayBeReplaced) {
  // The contents decide, not the ending: notes.png lacks the PNG signature, and page.html is HTML
  // without either of the known titles.
  const struct {
    std::string name, contents;
    bool replaced;
  } cases[] = {
      {"s.txt", "screen mode=3 page=0 cursor=0,0 shape=6-7 border=0\n", true},
      {"s.png", "\x89PNG\r\n\x1A\n....", true},
      {"s.html",
       "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
       "<title>Text screen</title>\n",
       true},
      {"s.cast", "{\"version\": 2, \"width\": 80}\n", true},
      {"s.gif", "GIF89a\xD0\x02\x90\x01", true},
      {"s.pdf", "%PDF-1.4\n", true},
      {"index.html",
       "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
       "<title>Screens of a run</title>\n",
       true},
      {"empty.txt", "", true},
      {"page.html", "<!DOCTYPE html>\n<title>My own page</title>\n", false},
      {"notes.png", "not a picture", false},
  };
  for (const auto& c : cases) {
    const std::string path = Write("drive/" + c.name, c.contents);
    EXPECT_EQ(Check(path).empty(), c.replaced) << c.name << ": " << Check(path);
  }
}

TEST_F(OutputTargetsTest, TwoOptionsMayNotNameOneFile) {
  // Neither spelling exists at first, so the two meet by their resolved paths.
  const std::string a = (dir / "a.txt").string();
  const std::string spelled = (dir / "drive/../a.txt").string();
  EXPECT_EQ(Check(a, spelled), "--dump " + a + " and --record " + spelled + " name the same file");
  // x.png clashes with nothing, so the pair reported is the recording and the second token.
  EXPECT_EQ(Check("", a, {"x.png", a}),
            "--record " + a + " and dump:" + a + " (--keys) name the same file");
  Write("a.txt", "screen mode=3\n");  // existing: the same by its inode
  EXPECT_EQ(Check(spelled, "", {a}),
            "--dump " + spelled + " and dump:" + a + " (--keys) name the same file");
  // Standard output clashes with itself even where it is a device.
  EXPECT_EQ(Check("-", "-"), "--dump - and --record - name the same file");
  // One option's files may repeat, and a device takes any number of outputs.
  EXPECT_EQ(Check("", "", {a, a, "-", "-"}), "");
  // /dev/null exists but is not a regular file, so the same path under three options passes.
  EXPECT_EQ(Check("/dev/null", "/dev/null", {"/dev/null"}), "");
}

// A run may write several dumps and recordings (a GIF, a cast and a PNG of one run), never
// one file twice; the screens' index or PDF is a target like the others.
TEST_F(OutputTargetsTest, SeveralDumpsAndRecordingsEachNeedTheirOwnFile) {
  const std::string png = (dir / "s.png").string(), txt = (dir / "s.txt").string();
  const std::string gif = (dir / "r.gif").string(), cast = (dir / "r.cast").string();
  // Five targets, the fifth being the index in a folder that does not exist yet.
  EXPECT_EQ(CheckMany({png, txt}, {gif, cast}, (dir / "shots").string()), "");
  EXPECT_EQ(CheckMany({png, png}, {}),
            "--dump " + png + " and --dump " + png + " name the same file");
  EXPECT_EQ(
      CheckMany({}, {gif, (dir / "./r.gif").string()}),
      "--record " + gif + " and --record " + (dir / "./r.gif").string() + " name the same file");
  const std::string index = (dir / "shots/index.html").string();
  // Only the folder is made; the index itself is still missing, so the clash is found by path.
  fs::create_directories(dir / "shots");
  EXPECT_EQ(CheckMany({index}, {}, (dir / "shots").string()),
            "--dump " + index + " and --screens " + (dir / "shots").string() + " (" + index +
                ") name the same file");
  // show.scr.pdf is a new file in the drive: sharing the beginning of the script's name does not
  // make it the script.
  EXPECT_EQ(CheckMany({}, {}, inputs.script_file + ".pdf"), "");
  // Named as a PDF but without the %PDF- start, so it is not taken for earlier output.
  Write("drive/notes.pdf", "my own notes");
  EXPECT_EQ(CheckMany({}, {}, (dir / "drive/notes.pdf").string()),
            "--screens " + (dir / "drive/notes.pdf").string() + ": that is a file of drive C: (" +
                fs::canonical(dir / "drive").string() + "), which the run reads");
}

// Standard output is compared as the file it is: appended to the script, it is the script.
TEST_F(OutputTargetsTest, StandardOutputIsTheFileItIs) {
  // Redirecting descriptor 1 in a child leaves the test program's own output alone. The child
  // answers by exit status: 0 for the expected message, 1 for another outcome, 3 when the
  // redirection failed.
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(inputs.script_file.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(3);
    // _exit ends the child without running the exit handlers or flushing the streams it inherited
    // from the test program.
    _exit(Check("-") == "--dump -: that is the script the run reads" ? 0 : 1);
  }
  int status = 0;
  // Waits for the child to be done with the files before TearDown removes them.
  waitpid(child, &status, 0);
  // The exit status means something only if the child ended normally, so WIFEXITED is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace hosts
