// What the process brings: an environment of 100 KiB and a command line of 1000
// characters, first inside one run (what DOS keeps of them and what the scripts then
// read), then through the real programs, whose exit status and screen are checked.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/modules.h"
#include "runtime/testing/test_runtime.h"
#include "tests/faults/fault_support.h"

namespace faults {
namespace {

using rt::testing::TestRuntime;

constexpr char kProgramPath[] = "C:\\STUDY\\MENU.EXE";  // %0 is MENU
constexpr uint32_t kDosEnvironmentLimit = 32 * 1024;

// Entries "V0000=vvv..." of 100 bytes with their NUL, about 100 KiB in all.
std::vector<std::string> LargeEnvironment() {
  std::vector<std::string> env = {"PATH=C:\\DOS"};
  for (int i = 0; i < 1024; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "V%04d", i);
    env.push_back(std::string(name) + "=" + std::string(93, 'v'));
  }
  env.push_back("LATE=yes");
  return env;
}

// Words "w0001xxxx" to "w0100xxxx", ten characters each with their space: 1000 in all.
std::vector<std::string> LongCommandLine() {
  std::vector<std::string> words;
  for (int i = 1; i <= 100; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "w%04dxxxx", i);
    words.push_back(word);
  }
  return words;
}

// A runtime whose script has one line per text in `lines`; Expand(n) expands line n.
struct ExpandRun : TestRuntime {
  ExpandRun(const std::vector<std::string>& lines, pc::MachineConfig config)
      : TestRuntime(rt::InstallFullModuleSet, Script(lines), std::move(config)) {
    rt.services.startup_hook(rt);
  }
  static std::string Script(const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return script + "QUIT\n";
  }
  std::string Expand(int n) {
    rt.current_line = rt.services.script_start;
    for (int i = 0; i < n; ++i) {
      while (rt.image[rt.current_line] != 0) ++rt.current_line;
      ++rt.current_line;
    }
    rt.services.line_expander(rt);
    return std::string(reinterpret_cast<const char*>(rt.line.data()));
  }
  uint32_t EnvironmentBlockBytes() {
    const uint16_t env = machine->Read16(pc::Machine::Linear(machine->PspSegment(), 0x2C));
    return machine->Read16(pc::Machine::Linear(static_cast<uint16_t>(env - 1), 3)) * 16u;
  }
};

pc::MachineConfig Config(std::vector<std::string> env, std::vector<std::string> words) {
  pc::MachineConfig config;
  config.program_path = kProgramPath;
  config.environment = std::move(env);
  config.words = std::move(words);
  return config;
}

// DOS keeps the strings that fit its 32 KiB and the program's path behind them; the
// runtime's copy holds the first 2558 bytes of strings, so only names there are found.
TEST(LargeEnvironment, DosKeepsWhatFitsAndTheCopyWhatItHolds) {
  ExpandRun run({"N%PATH%", "N%V0001%", "N%V0500%", "N%LATE%", "N%?E%"},
                Config(LargeEnvironment(), {}));
  EXPECT_LE(run.EnvironmentBlockBytes(), kDosEnvironmentLimit);
  EXPECT_EQ(run.Expand(0), "NC:\\DOS");
  EXPECT_EQ(run.Expand(1), "N" + std::string(93, 'v'));
  EXPECT_EQ(run.Expand(2), "N");
  EXPECT_EQ(run.Expand(3), "N");
  EXPECT_EQ(run.Expand(4), "NMENU.EXE");
}

// DOS stores the program's path behind the strings, which the start-up looks for only in
// the environment's first 4000 bytes. Beyond them %0 is empty, and the words keep their
// numbers: the first one is still %1 (it used to become %0, losing studymenu its label).
TEST(LargeEnvironment, WordsKeepTheirNumbersWhenThePathIsOutOfReach) {
  ExpandRun run({"N[%0]", "N[%1]", "N[%2]"}, Config(LargeEnvironment(), {"m", "second"}));
  EXPECT_EQ(run.Expand(0), "N[]");
  EXPECT_EQ(run.Expand(1), "N[m]");
  EXPECT_EQ(run.Expand(2), "N[second]");
}

// One entry larger than DOS allows is left out, and with it everything behind it.
TEST(LargeEnvironment, AnEntryOf100KiBIsLeftOut) {
  ExpandRun run({"N%HUGE%", "N%PATH%", "N%?E%", "N%FIRST%"},
                Config({"FIRST=1", "HUGE=" + std::string(100 * 1024, 'h'), "PATH=C:\\DOS"}, {}));
  EXPECT_LE(run.EnvironmentBlockBytes(), kDosEnvironmentLimit);
  EXPECT_EQ(run.Expand(0), "N");
  EXPECT_EQ(run.Expand(1), "N");
  EXPECT_EQ(run.Expand(2), "NMENU.EXE");
  EXPECT_EQ(run.Expand(3), "N1");
}

// The command tail holds 126 characters; the parameter list keeps "MENU" and the words
// while its 127 bytes last: twelve words and "w0" of the thirteenth.
TEST(LongCommandLine, TheWordsThatFitAreKept) {
  ExpandRun run({"N%0|%1|%9|%12", "N%1%2%3%4%5%6%7%8" +
                                      [] {
                                        std::string nines;
                                        for (int i = 0; i < 30; ++i) nines += "%9";
                                        return nines;
                                      }()},
                Config({}, LongCommandLine()));
  EXPECT_EQ(run.Expand(0), "NMENU|w0001xxxx|w0009xxxx|w0001xxxx2");
  EXPECT_EQ(run.Expand(1).size(), 255u);  // the expanded line stops at 255 characters
}

TEST(LongCommandLine, OneWordOf1000CharactersKeepsWhatFits) {
  ExpandRun run({"N%1", "N%2"}, Config({}, {std::string(1000, 'w')}));
  EXPECT_EQ(run.Expand(0), "N" + std::string(122, 'w'));  // 127 bytes less "MENU" and two NULs
  EXPECT_EQ(run.Expand(1), "N");
}

std::vector<std::string> ProcessEnvironment(std::vector<std::string> env) {
  env.push_back("TERM=dumb");
  return env;
}

// The programs themselves, with both at once.
TEST(LargeProcessInputs, ScriptrtRunsWithBoth) {
  const TempDir dir;
  dir.Write("show.script", "NA0,0,[%PATH%]\nNA1,0,[%1]\nNA2,0,[%9]\nNA3,0,[%V0001%]\nQUIT\n");
  std::vector<std::string> argv = {TEXTSTAGE_SCRIPTRT, "--headless", "--drive",
                                   dir.path(),         "--dump",     dir.path() + "/dump",
                                   "show.script"};
  for (const std::string& word : LongCommandLine()) argv.push_back(word);
  const ProcessResult result = RunProcess(argv, ProcessEnvironment(LargeEnvironment()), dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> rows = DumpRows(dir.Read("dump"));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].substr(0, 8), "[C:\\DOS]");
  EXPECT_EQ(rows[1].substr(0, 11), "[w0001xxxx]");
  EXPECT_EQ(rows[2].substr(0, 11), "[w0009xxxx]");
  EXPECT_EQ(rows[3], "[" + std::string(79, 'v'));  // cut at the screen's edge
}

// studymenu takes its first word for the label to start at; 1000 characters of it name
// no label, so it starts at the default one, shows the menu, and Esc there ends it with 0.
TEST(LargeProcessInputs, StudymenuStartsAsUsual) {
  const TempDir dir;
  const ProcessResult result =
      RunProcess({TEXTSTAGE_STUDYMENU, "--headless", "--drive", dir.path(), "--keys",
                  "wait:25s Esc", "--dump", dir.path() + "/dump", std::string(1000, 'm')},
                 ProcessEnvironment(LargeEnvironment()), dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> rows = DumpRows(dir.Read("dump"));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[1].find("Thank you for viewing"), std::string::npos);
}

// A FIFO, a device or a socket given as the script is refused at once, never opened for a
// read that would wait for a writer: a run, --check (with and without --strict), --strict
// alone and --extract each end with status 2 and name the file. (A time-out of 10 s stands
// in for the wait for ever.)
TEST(ScriptFileKinds, AFifoADeviceOrASocketIsRefusedWithStatusTwo) {
  const TempDir dir;
  const std::string fifo = dir.path() + "/pipe.script";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = dir.path() + "/socket.script";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::pair<std::string, std::string> files[] = {
      {fifo, "is a FIFO"}, {"/dev/zero", "is a device"}, {socket_path, "is a socket"}};
  const std::vector<std::vector<std::string>> modes = {
      {"--headless"}, {"--check"}, {"--check", "--strict"}, {"--strict"}, {"--extract"}};
  for (const auto& [file, kind] : files) {
    for (const std::vector<std::string>& mode : modes) {
      std::vector<std::string> argv = {"/usr/bin/timeout", "10", TEXTSTAGE_SCRIPTRT};
      argv.insert(argv.end(), mode.begin(), mode.end());
      argv.push_back(file);
      const ProcessResult result = RunProcess(argv, {"TERM=dumb"}, dir.path());
      EXPECT_EQ(result.status, 2) << file << " " << mode.back();
      EXPECT_EQ(result.err, file + ": " + kind + ", not a script file\n") << mode.back();
    }
  }
  close(listener);
}

}  // namespace
}  // namespace faults
