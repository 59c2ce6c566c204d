// The run stays in the user's hands: a program that never waits still ends at one signal,
// at a hang-up, at the quit key; a job started or put in the background ends when told;
// stop and continue give the terminal back and take it again; while the terminal is too
// small or the job is stopped the PC stands still; and at the end the shell's prompt
// follows on the line below the PC's cursor. Each program runs on a pseudo-terminal whose
// far end is libvterm.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/testing/terminal_pty.h"

namespace hosts {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;
using testing::VirtualTerminal;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kEnvironment = {"TERM=xterm-256color", "LANG=C.UTF-8"};
constexpr char kBusyScript[] = "=A0,30\nNA5,5,busy\n:a\nBAa\nQUIT\n";
constexpr char kQuit[] = "\x1C";  // Ctrl-\ as the terminal sends it
constexpr int kStatusX = 0x2D;    // the scan code of x, which ends the key waits below

bool RowHas(const VirtualTerminal& vt, int row, const std::string& text) {
  return row < vt.rows() && vt.RowText(row).find(text) != std::string::npos;
}

bool AnyRowHas(const VirtualTerminal& vt, const std::string& text) {
  for (int row = 0; row < vt.rows(); ++row) {
    if (RowHas(vt, row, text)) return true;
  }
  return false;
}

// A process's state letter from /proc ('T' when stopped), or 0 when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

class TerminalControl : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("terminal_control_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::vector<std::string> Script(const std::string& script,
                                  std::vector<std::string> options = {}) {
    std::ofstream(dir / "test.script", std::ios::binary) << script;
    std::vector<std::string> argv = {SCRIPTRT_PATH, "--drive", dir.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back((dir / "test.script").string());
    return argv;
  }
  void Start(const std::vector<std::string>& argv, int rows = 25, int columns = 80,
             bool as_job = false) {
    pty = std::make_unique<PseudoTerminal>(rows, columns);
    tcgetattr(pty->program_fd(), &shell_modes);
    pty->Spawn(argv, kEnvironment, "", as_job);
  }
  void StartInBackground(const std::vector<std::string>& argv) {
    pty = std::make_unique<PseudoTerminal>(25, 80);
    tcgetattr(pty->program_fd(), &shell_modes);
    pty->SpawnInBackground(argv, kEnvironment);
  }
  bool Shows(int row, const std::string& text, std::chrono::milliseconds limit = 10s) {
    return pty->PumpUntil([&](const VirtualTerminal& vt) { return RowHas(vt, row, text); }, limit);
  }
  bool Raw() const {
    termios modes{};
    tcgetattr(pty->program_fd(), &modes);
    return (modes.c_lflag & (ICANON | ECHO)) == 0;
  }
  void ExpectModesPutBack() {
    termios modes{};
    tcgetattr(pty->program_fd(), &modes);
    EXPECT_EQ(modes.c_lflag, shell_modes.c_lflag);
    EXPECT_EQ(modes.c_iflag, shell_modes.c_iflag);
    EXPECT_EQ(modes.c_oflag, shell_modes.c_oflag);
  }
  void ExpectTerminalPutBack() {
    ExpectModesPutBack();
    EXPECT_TRUE(pty->vt().cursor_visible());
    EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_NONE);
  }
  // The job is stopped by the terminal, waiting for the foreground.
  bool JobStopped() {
    const auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline) {
      if (ProcessState(pty->job()) == 'T') return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  std::filesystem::path dir;
  std::unique_ptr<PseudoTerminal> pty;
  termios shell_modes{};
};

// One signal ends a program that never waits, at once, by the signal itself (so the
// shell sees 128 + n), with the terminal put back: every signal whose default action ends
// a process.
TEST_F(TerminalControl, OneSignalEndsABusyProgramByThatSignal) {
  const int signals[] = {SIGTERM, SIGHUP,    SIGINT,    SIGQUIT,      SIGUSR1, SIGUSR2, SIGALRM,
                         SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF,      SIGSYS,  SIGTRAP, SIGPWR,
                         SIGIO,   SIGSTKFLT, SIGRTMIN,  SIGRTMIN + 5, SIGRTMAX};
  for (const int signal_number : signals) {
    SCOPED_TRACE(signal_number);
    Start(Script(kBusyScript));
    ASSERT_TRUE(Shows(5, "busy"));
    pty->Signal(signal_number);
    ASSERT_EQ(pty->WaitExit(3s), 128 + signal_number);
    EXPECT_EQ(pty->exit_signal(), signal_number);
    ExpectTerminalPutBack();
    EXPECT_TRUE(RowHas(pty->vt(), 5, "busy"));
  }
}

// The same signals while the program waits for a key.
TEST_F(TerminalControl, OtherTerminatingSignalsEndAWaitWithTheTerminalPutBack) {
  for (const int signal_number : {SIGUSR1, SIGALRM, SIGPWR, SIGRTMIN}) {
    SCOPED_TRACE(signal_number);
    Start(Script("=A0,30\nNA5,5,waiting\nAA\nQUIT\n"));
    ASSERT_TRUE(Shows(5, "waiting"));
    pty->Signal(signal_number);
    ASSERT_EQ(pty->WaitExit(3s), 128 + signal_number);
    EXPECT_EQ(pty->exit_signal(), signal_number);
    ExpectTerminalPutBack();
  }
}

// A termination signal that the program was started with ignored (as by nohup, or a shell's
// trap '') stays ignored; the others still end it.
TEST_F(TerminalControl, SignalsIgnoredAtStartStayIgnored) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "trap '' USR1 HUP; exec \"$0\" \"$@\""};
  const std::vector<std::string> script = Script("=A0,30\nNA5,5,waiting\nAA\nQUIT\n");
  argv.insert(argv.end(), script.begin(), script.end());
  Start(argv);
  ASSERT_TRUE(Shows(5, "waiting"));
  pty->Signal(SIGUSR1);
  pty->Signal(SIGHUP);
  EXPECT_FALSE(pty->WaitExit(300ms).has_value());
  pty->Signal(SIGUSR2);
  ASSERT_EQ(pty->WaitExit(3s), 128 + SIGUSR2);
  ExpectTerminalPutBack();
}

// The terminal closed under a program that never waits: it ends, leaving nothing behind.
TEST_F(TerminalControl, HangupEndsABusyProgram) {
  Start(Script(kBusyScript));
  ASSERT_TRUE(Shows(5, "busy"));
  pty->HangUp();
  EXPECT_EQ(pty->WaitExit(3s), 128 + SIGHUP);
}

// Break mode B: Ctrl-C typed while the script writes with '@' in a loop reaches DOS's
// check, and the program ends with "Ctrl_Break ".
TEST_F(TerminalControl, CtrlCEndsABusyScriptInBreakModeB) {
  Start(Script("WB\n:a\n@x\nBAa\nQUIT\n"));
  ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) { return RowHas(vt, 23, "x"); }));
  pty->Type("\x03");
  EXPECT_EQ(pty->WaitExit(3s), 0);
  EXPECT_TRUE(AnyRowHas(pty->vt(), "^C")) << pty->vt().RowText(23);
  EXPECT_TRUE(AnyRowHas(pty->vt(), "Ctrl_Break")) << pty->vt().RowText(23);
  ExpectTerminalPutBack();
}

// Ctrl-\ ends any run at once with status 131: a busy script in break mode A (where
// Ctrl-C is ignored), a key wait (the key does not reach the script), a pause.
TEST_F(TerminalControl, QuitKeyEndsAnyRunWith131) {
  const char* scripts[] = {kBusyScript, "=A0,30\nNA5,5,busy\nAA\nQUIT\n",
                           "=A0,30\nNA5,5,busy\nAA30\nQUIT\n"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Start(Script(script));
    ASSERT_TRUE(Shows(5, "busy"));
    pty->Type("\x03");  // break mode A: nothing
    pty->Type(kQuit);
    EXPECT_EQ(pty->WaitExit(3s), 131);
    EXPECT_EQ(pty->exit_signal(), SIGQUIT);
    ExpectTerminalPutBack();
    EXPECT_TRUE(RowHas(pty->vt(), 5, "busy"));
  }
  // Headless, the key 2B1Ch is a key as any other: the pause takes its scan code.
  std::ofstream(dir / "pause.script", std::ios::binary) << "AA\nQUIT\n";
  const std::string headless =
      std::string(SCRIPTRT_PATH) + " --headless --keys key:2B1C " + (dir / "pause.script").string();
  const int status = std::system(headless.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0x2B);
}

// Started as `PROGRAM &`: the program waits, stopped, without touching the terminal, until
// `fg` brings it to the foreground; then it runs as usual.
TEST_F(TerminalControl, StartedInTheBackgroundItWaitsForTheForeground) {
  StartInBackground(Script("=A0,30\nNA5,5,in front\nAA\nQUIT\n"));
  ASSERT_TRUE(JobStopped());
  pty->Pump(100ms);
  EXPECT_TRUE(pty->output().empty()) << ::testing::PrintToString(pty->output());
  ExpectModesPutBack();
  pty->Foreground();
  ASSERT_TRUE(Shows(5, "in front"));
  EXPECT_TRUE(Raw());
  EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_CLICK);
  pty->Type("x");
  EXPECT_EQ(pty->WaitExit(3s), kStatusX);
  ExpectTerminalPutBack();
}

// A job waiting in the background ends at a termination signal and its continue (as
// `timeout` and the shell's kill send them), with the terminal untouched.
TEST_F(TerminalControl, ABackgroundJobEndsAtATerminationSignal) {
  StartInBackground(Script(kBusyScript));
  ASSERT_TRUE(JobStopped());
  pty->SignalJob(SIGTERM);
  pty->SignalJob(SIGCONT);
  EXPECT_EQ(pty->WaitExit(3s), 128 + SIGTERM);
  EXPECT_TRUE(pty->output().empty()) << ::testing::PrintToString(pty->output());
  ExpectModesPutBack();
}

// `timeout 1 PROGRAM` from a shell script: timeout runs the program in a process group of
// its own, outside the terminal's foreground, and ends it with SIGTERM (then SIGCONT);
// with --foreground it stays in the foreground and gets the SIGTERM alone. Either way the
// run ends in time with the terminal as the shell had it.
TEST_F(TerminalControl, TimeoutEndsABusyProgramInTime) {
  for (const std::string option : {"", "--foreground "}) {
    SCOPED_TRACE(option);
    const std::vector<std::string> run = Script(kBusyScript);
    std::string command = "timeout " + option + "1";
    for (const std::string& word : run) command += " '" + word + "'";
    const auto started = Clock::now();
    Start({"/bin/sh", "-c", command}, 25, 80, true);
    EXPECT_EQ(pty->WaitExit(5s), 124);
    EXPECT_LT(Clock::now() - started, 1900ms);
    ExpectTerminalPutBack();
  }
}

// Stopped (by Ctrl-Z, or by an outside SIGSTOP that left the terminal raw), then
// continued in the background (`bg`): the program puts the terminal back from there
// without being stopped for it, waits for the foreground again, and a termination signal
// ends it without a stop on the way out.
TEST_F(TerminalControl, AJobPutInTheBackgroundEndsAtATerminationSignal) {
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(stop);
    Start(Script(kBusyScript), 25, 80, true);
    ASSERT_TRUE(Shows(5, "busy"));
    pty->SignalJob(stop);
    ASSERT_TRUE(JobStopped());
    EXPECT_EQ(Raw(), stop == SIGSTOP);
    // The shell takes the terminal back, and the job is continued behind it: `bg`.
    pty->TakeForeground();
    std::this_thread::sleep_for(50ms);
    pty->SignalJob(SIGCONT);
    ASSERT_TRUE(pty->PumpUntil([&](const VirtualTerminal&) { return !Raw(); }, 3s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(ProcessState(pty->job()), 'T');
    pty->Pump(50ms);
    EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_NONE);
    pty->SignalJob(SIGTERM);
    pty->SignalJob(SIGCONT);
    EXPECT_EQ(pty->WaitExit(3s), 128 + SIGTERM);
    ExpectModesPutBack();
  }
}

// After an outside SIGSTOP and SIGCONT, and after the shell changed the terminal
// meanwhile, every mode the start set is back: raw input, mouse reports, the hidden
// cursor, the whole screen.
TEST_F(TerminalControl, StopAndContinuePutEveryModeBack) {
  Start(Script("=A0,30\nNA5,5,stopped\nAA\nQUIT\n"), 25, 80, true);
  ASSERT_TRUE(Shows(5, "stopped"));
  EXPECT_FALSE(pty->vt().cursor_visible());
  pty->SignalJob(SIGSTOP);
  ASSERT_TRUE(JobStopped());
  tcsetattr(pty->program_fd(), TCSANOW, &shell_modes);
  pty->vt().Feed("\033[?1003l\033[?1000l\033[?25h\033[H\033[2J");
  pty->SignalJob(SIGCONT);
  ASSERT_TRUE(Shows(5, "stopped"));
  EXPECT_TRUE(Raw());
  EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_CLICK);
  EXPECT_FALSE(pty->vt().cursor_visible());
  pty->Type(pty->vt().TypeKey(VTERM_KEY_UP));  // the Up arrow, not Esc
  EXPECT_EQ(pty->WaitExit(3s), 0x48);
  ExpectTerminalPutBack();
}

// The prompt follows at the start of the line below the PC's cursor: on the next line, or
// after one line of scrolling when the cursor is on a 25-row terminal's last row.
TEST_F(TerminalControl, ThePromptFollowsOnTheLineBelowThePcCursor) {
  struct Case {
    int rows, cursor_row, prompt_row, text_row;
  };
  for (const Case c : {Case{25, 3, 4, 24}, Case{25, 24, 24, 23}, Case{30, 24, 25, 24}}) {
    SCOPED_TRACE(c.rows * 100 + c.cursor_row);
    Start(Script("NA24,0,last row\n>2" + std::to_string(c.cursor_row) + ",10\nQUIT\n"), c.rows);
    EXPECT_EQ(pty->WaitExit(3s), 0);
    EXPECT_EQ(pty->vt().cursor_row(), c.prompt_row);
    EXPECT_EQ(pty->vt().cursor_column(), 0);
    EXPECT_TRUE(RowHas(pty->vt(), c.text_row, "last row")) << pty->vt().RowText(c.text_row);
    ExpectTerminalPutBack();
  }
}

// studymenu's closing screen keeps the shadow row of its frame: the prompt follows below.
TEST_F(TerminalControl, StudymenusClosingScreenKeepsItsShadowRow) {
  Start({STUDYMENU_PATH, "--drive", STUDIES_DIR, "0"});
  ASSERT_TRUE(Shows(4, "STUDYMENU M"));
  const std::string shadow = pty->vt().RowText(5);
  EXPECT_EQ(pty->WaitExit(5s), 0);
  EXPECT_EQ(pty->vt().RowText(5), shadow);
  EXPECT_EQ(pty->vt().cursor_row(), 6);
  EXPECT_EQ(pty->vt().cursor_column(), 0);
}

// The Ctrl-C question answered Y: the prompt starts below it, not glued to it.
TEST_F(TerminalControl, ThePromptFollowsBelowTheCtrlCQuestion) {
  Start(Script("NA5,5,waiting\nAA\nQUIT\n"));
  ASSERT_TRUE(Shows(5, "waiting"));
  pty->Type("\x03");
  ASSERT_TRUE(pty->PumpUntil(
      [](const VirtualTerminal& vt) { return AnyRowHas(vt, "Terminate job (Y/N)?"); }));
  pty->Type("y");
  EXPECT_EQ(pty->WaitExit(3s), 0);
  const int row = pty->vt().cursor_row();
  EXPECT_TRUE(RowHas(pty->vt(), row - 1, "Terminate job (Y/N)?")) << pty->vt().RowText(row - 1);
  EXPECT_EQ(pty->vt().cursor_column(), 0);
}

// A run ended in a terminal too small for the page leaves what of its last screen fits,
// no notice, and the prompt below the PC's cursor when its line shows, else on the
// terminal's last line.
TEST_F(TerminalControl, EndingInATooSmallTerminalLeavesWhatFits) {
  struct Case {
    int cursor_row, prompt_row, top_row;
  };
  for (const Case c : {Case{3, 4, 1}, Case{22, 19, 0}}) {
    SCOPED_TRACE(c.cursor_row);
    Start(Script("NA1,2,top line\n>2" + std::to_string(c.cursor_row) + ",5\nAA\nQUIT\n"));
    ASSERT_TRUE(Shows(1, "top line"));
    pty->Resize(20, 60);
    ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) { return AnyRowHas(vt, "needs"); }));
    pty->Type(kQuit);
    EXPECT_EQ(pty->WaitExit(3s), 131);
    EXPECT_FALSE(AnyRowHas(pty->vt(), "needs"));
    EXPECT_TRUE(RowHas(pty->vt(), c.top_row, "top line")) << pty->vt().RowText(c.top_row);
    EXPECT_EQ(pty->vt().cursor_row(), c.prompt_row);
    EXPECT_EQ(pty->vt().cursor_column(), 0);
    ExpectTerminalPutBack();
  }
}

// A run in a terminal too small from its start leaves what of its last screen fits and
// the prompt below it, as one that became too small does: whether it ends by itself before
// any wait, or by Ctrl-\ while the notice shows.
TEST_F(TerminalControl, EndingInATerminalTooSmallFromTheStartLeavesWhatFits) {
  for (const bool waits : {false, true}) {
    SCOPED_TRACE(waits);
    Start(Script(std::string("NA1,2,top line\n>23,5\n") + (waits ? "AA\n" : "") + "QUIT\n"), 20,
          60);
    if (waits) {
      ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) { return AnyRowHas(vt, "needs"); }));
      pty->Type(kQuit);
    }
    EXPECT_EQ(pty->WaitExit(3s), waits ? 131 : 0);
    EXPECT_FALSE(AnyRowHas(pty->vt(), "needs"));
    EXPECT_TRUE(RowHas(pty->vt(), 1, "top line")) << pty->vt().RowText(1);
    EXPECT_EQ(pty->vt().cursor_row(), 4);
    EXPECT_EQ(pty->vt().cursor_column(), 0);
    ExpectTerminalPutBack();
  }
}

// While the terminal is too small the PC stands still: the script has not gone on, and a
// pause of one second starts counting only once the terminal is large enough.
TEST_F(TerminalControl, WhileTheTerminalIsTooSmallThePcStandsStill) {
  Start(Script("NA0,0,begin\nAA1\nNA1,0,after the pause\nAA\nQUIT\n"), 20, 60);
  ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) { return AnyRowHas(vt, "needs"); }));
  std::this_thread::sleep_for(1500ms);
  pty->Type("x");  // dropped: typed while the notice shows
  std::this_thread::sleep_for(100ms);
  pty->Resize(25, 80);
  const auto resized = Clock::now();
  ASSERT_TRUE(Shows(0, "begin"));
  ASSERT_TRUE(Shows(1, "after the pause", 5s));
  EXPECT_GE(Clock::now() - resized, 700ms);
  pty->Type("x");
  EXPECT_EQ(pty->WaitExit(3s), kStatusX);
}

// While the job is stopped the PC stands still: a pause resumes where it stood.
TEST_F(TerminalControl, WhileTheJobIsStoppedThePcStandsStill) {
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(stop);
    Start(Script("NA0,0,begin\nAA1\nNA1,0,after the pause\nAA\nQUIT\n"), 25, 80, true);
    ASSERT_TRUE(Shows(0, "begin"));
    pty->SignalJob(stop);
    ASSERT_TRUE(JobStopped());
    std::this_thread::sleep_for(1500ms);
    const auto continued = Clock::now();
    pty->SignalJob(SIGCONT);
    ASSERT_TRUE(Shows(1, "after the pause", 5s));
    // The rest of the second, less what went before the stop (and, for the outside stop,
    // a heartbeat of the host's at most).
    EXPECT_GE(Clock::now() - continued, 500ms);
    pty->Type("x");
    EXPECT_EQ(pty->WaitExit(3s), kStatusX);
  }
}

// Ctrl-Z under an interactive shell: the program stops and the shell has the terminal
// (its modes put back); `fg` gives it back with every mode, the screen drawn again, and
// the pause the key came in is still waiting: Ctrl-Z never reaches the script.
TEST_F(TerminalControl, CtrlZStopsTheRunUnderAShellAndFgResumesIt) {
  if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash";
  pty = std::make_unique<PseudoTerminal>(25, 80);
  tcgetattr(pty->program_fd(), &shell_modes);
  std::vector<std::string> environment = kEnvironment;
  environment.insert(environment.end(), {"PS1=shell$ ", "HISTFILE=/dev/null", "INPUTRC=/dev/null"});
  pty->Spawn({"/bin/bash", "--norc", "--noprofile", "-i"}, environment);
  ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) { return AnyRowHas(vt, "shell$"); }));
  std::string command;
  for (const std::string& word : Script("NA5,5,running\nAA\nNA6,5,after %?@%\nAA\nQUIT\n")) {
    command += "'" + word + "' ";
  }
  pty->Type(command + "\r");
  ASSERT_TRUE(Shows(5, "running"));
  ASSERT_TRUE(Raw());
  pty->Type("\x1A");
  ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) { return AnyRowHas(vt, "Stopped"); }));
  EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_TRUE(pty->vt().cursor_visible());
  pty->Type("fg\r");
  ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) {
    return RowHas(vt, 5, "running") && !AnyRowHas(vt, "Stopped");
  }));
  EXPECT_TRUE(Raw());
  EXPECT_EQ(pty->vt().mouse_mode(), VTERM_PROP_MOUSE_CLICK);
  EXPECT_FALSE(pty->vt().cursor_visible());
  EXPECT_FALSE(RowHas(pty->vt(), 6, "after"));
  pty->Type("y");
  ASSERT_TRUE(Shows(6, "after 21")) << pty->vt().RowText(6);
  pty->Type("x");
  ASSERT_TRUE(pty->PumpUntil([](const VirtualTerminal& vt) { return AnyRowHas(vt, "shell$"); }));
  pty->Type("echo status=$?; exit\r");
  EXPECT_EQ(pty->WaitExit(5s), 0);
  EXPECT_TRUE(AnyRowHas(pty->vt(), "status=45"));
}

// Where no shell could resume it (the program leads its own session, as under `xterm -e`),
// Ctrl-Z does nothing: the run goes on, and the key does not reach the script either.
TEST_F(TerminalControl, CtrlZDoesNothingWhereNoShellCouldResume) {
  Start(Script("NA5,5,running\nAA\nNA6,5,after %?@%\nAA\nQUIT\n"));
  ASSERT_TRUE(Shows(5, "running"));
  pty->Type("\x1A");
  pty->Pump(200ms);
  EXPECT_TRUE(Raw());
  EXPECT_FALSE(RowHas(pty->vt(), 6, "after"));
  pty->Type("y");
  ASSERT_TRUE(Shows(6, "after 21")) << pty->vt().RowText(6);
  pty->Type("x");
  EXPECT_EQ(pty->WaitExit(3s), kStatusX);
  ExpectTerminalPutBack();
}

// --trace with standard error on the terminal: nothing of the trace shows over the
// screen; it follows once the terminal is put back.
TEST_F(TerminalControl, TraceOnTheTerminalFollowsTheRun) {
  Start(Script("NA5,5,traced\nAA\nQUIT\n", {"--trace"}));
  ASSERT_TRUE(Shows(5, "traced"));
  pty->Pump(100ms);
  EXPECT_EQ(pty->output().find("NA5,5"), std::string::npos);
  pty->Type("x");
  EXPECT_EQ(pty->WaitExit(3s), kStatusX);
  const size_t restored = pty->output().find("\033[?1003l");
  const size_t trace = pty->output().find("   1 NA5,5,traced");
  ASSERT_NE(restored, std::string::npos);
  ASSERT_NE(trace, std::string::npos);
  EXPECT_GT(trace, restored);
  EXPECT_NE(pty->output().find("   2 AA", trace), std::string::npos);
}

}  // namespace
}  // namespace hosts
