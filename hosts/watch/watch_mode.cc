#include "hosts/watch/watch_mode.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "hosts/machine_setup.h"
#include "hosts/screen_host.h"
#include "hosts/warning_report.h"
#include "hosts/watch/file_watch.h"
#include "pc/cp437.h"
#include "pc/display_adapter.h"
#include "pc/text_page.h"
#include "runtime/core/interpreter.h"
#include "runtime/core/platform.h"
#include "runtime/core/run.h"

namespace hosts {

namespace {

// The status of the stop that a save makes; no process status is negative.
constexpr int kSaved = -1;
constexpr int kQuitStatus = 128 + SIGQUIT;  // the terminal's quit character, Ctrl-\ (a leave)
constexpr int kExitNoTerminal = 1;
constexpr int kExitNotWatched = 2;
constexpr uint8_t kNoteAttribute = 0x70;     // black on light grey
constexpr uint8_t kHeadingAttribute = 0x4F;  // white on red
constexpr uint8_t kTextAttribute = 0x07;
constexpr int kSettleMs = 50;  // a save's steps come closer together than this

// UTF-8 text as code page 437 bytes; what the code page lacks shows as '?'.
std::string Cp437(const std::string& text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    const std::optional<char32_t> c = pc::DecodeUtf8(text, pos);
    if (!c) {
      ++pos;
      out += '?';
      continue;
    }
    const std::optional<uint8_t> byte = pc::UnicodeToCp437(*c);
    out += byte && *byte >= 0x20 ? static_cast<char>(*byte) : '?';
  }
  return out;
}

// One screen row of code page 437 bytes from column 0, blanks behind them, all in
// `attribute`.
void PutRow(std::span<uint8_t> page, int row, const std::string& bytes, uint8_t attribute) {
  for (int column = 0; column < pc::kScreenColumns; ++column) {
    const size_t cell = pc::CellOffset(row, column);
    const bool inside = column < static_cast<int>(bytes.size());
    page[cell] = inside ? static_cast<uint8_t>(bytes[static_cast<size_t>(column)]) : ' ';
    page[cell + 1] = attribute;
  }
}

void PutNote(pc::Machine& m, const std::string& note) {
  PutRow(m.ActivePage(), pc::kScreenRows - 1, Cp437(" " + note), kNoteAttribute);
}

// What is wrong with the file, on a cleared screen: a heading, then the lines of `problem`,
// each wrapped at 80 columns, as many as the rows above the note hold.
void ShowProblem(pc::Machine& m, const std::string& file, const std::string& problem) {
  const std::span<uint8_t> page = m.ActivePage();
  for (int row = 0; row < pc::kScreenRows; ++row) PutRow(page, row, "", kTextAttribute);
  PutRow(page, 0, Cp437(" " + file + " does not run:"), kHeadingAttribute);
  int row = 2;
  size_t start = 0;
  while (start < problem.size() && row < pc::kScreenRows - 1) {
    size_t end = problem.find('\n', start);
    if (end == std::string::npos) end = problem.size();
    const std::string line = Cp437(problem.substr(start, end - start));
    for (size_t from = 0; from < line.size() && row < pc::kScreenRows - 1;
         from += pc::kScreenColumns) {
      PutRow(page, row++, line.substr(from, pc::kScreenColumns), kTextAttribute);
    }
    start = end + 1;
  }
  rt::platform::SetCursorShape(m, pc::kHiddenCursorShape);
}

constexpr const char* kHint = " - saving it runs it again; Ctrl-\\ leaves";

// "2 warnings, the first at line 4: what" from lines of "FILE:LINE:COL: warning: what".
std::string WarningsInBrief(const std::string& held) {
  const size_t count = static_cast<size_t>(std::count(held.begin(), held.end(), '\n'));
  const std::string first = held.substr(0, held.find('\n'));
  const size_t line_at = first.find(':') + 1;
  const std::string line = first.substr(line_at, first.find(':', line_at) - line_at);
  const std::string marker = ": warning: ";
  const size_t what = first.find(marker);
  return std::to_string(count) +
         (count == 1 ? " warning, at line " : " warnings, the first at line ") + line + ": " +
         (what == std::string::npos ? first : first.substr(what + marker.size()));
}

// One run of the file and the time after it, until a save (true) or the end of watch mode
// (false, with the status in `status`).
class WatchRun {
 public:
  WatchRun(const WatchSetup& setup, ScreenHost& host, FileWatch& watch)
      : setup_(setup), host_(host), watch_(watch) {}

  bool Once(int& status) {
    std::vector<uint8_t> image;
    rt::ProgramAssembly program;
    std::string problem;
    bool runs = setup_.load(image, program, problem);
    pc::MachineConfig config;
    std::string error;
    const std::filesystem::path executable = program.program_file.empty()
                                                 ? setup_.executable
                                                 : std::filesystem::path(program.program_file);
    // A drive that went away since the start is shown like a file that does not load, on
    // a PC whose drive is the current directory.
    HostOptions options = setup_.options;
    if (!MakeMachineConfig(options, setup_.words, executable, config, error)) {
      options.drive.clear();
      if (!MakeMachineConfig(options, setup_.words, executable, config, problem)) {
        throw std::runtime_error(error);
      }
      problem = error;
      runs = false;
    }
    rt::ProgramRun run(program, std::move(config), host_);
    pc::Machine& m = run.machine();
    host_.Attach(m);
    try {
      const std::string note = runs ? Run(run) : Problem(m, problem);
      PutNote(m, note);
      // The run is over: the host shows its last screen and waits without a clock until a
      // save or the quit character (Ctrl-\\), each of which stops it. Keys typed meanwhile
      // go to the PC that ran last, which reads none.
      host_.Detach(m);
      for (;;) host_.Wait(m, pc::kNoDeadline);
    } catch (const HostStop& stop) {
      return Stopped(m, stop, status);
    } catch (const std::exception& e) {
      host_.Finish(m);
      std::cerr << pc::ShowableText(std::string("scriptrt: internal error: ") + e.what()) << '\n';
      status = 1;
      return false;
    }
  }

 private:
  // The run's own end is told apart from a host's stop (a save, Ctrl-\\, the terminal
  // going), which passes on to Once: a script may end with any status.
  // The file's name without its folders, for the note.
  std::string Name() const { return std::filesystem::path(setup_.file).filename().string(); }

  // With --warn the note also counts the run's warnings and gives the first.
  std::string Run(rt::ProgramRun& run) {
    WarningReport warnings(setup_.file, true);
    if (setup_.options.warn) run.state().warnings = warnings.hooks();
    try {
      rt::RunInterpreter(run.state());
    } catch (const pc::ProgramEnded& ended) {
      const std::string note = Name() + " ended with status " + std::to_string(ended.code);
      const std::string held = warnings.TakeHeld();
      if (held.empty()) return note + kHint;
      return note + "; " + WarningsInBrief(held) + kHint;
    }
  }

  std::string Problem(pc::Machine& m, const std::string& problem) {
    ShowProblem(m, setup_.file, problem);
    return Name() + " does not run" + kHint;
  }

  bool Stopped(pc::Machine& m, const HostStop& stop, int& status) {
    if (stop.status == kSaved) {
      host_.Detach(m);
      watch_.Settle(kSettleMs);
      return true;
    }
    host_.Finish(m);
    if (!stop.message.empty()) std::cerr << pc::ShowableText(stop.message) << '\n';
    status = stop.status == kQuitStatus ? 0 : stop.status;
    return false;
  }

  const WatchSetup& setup_;
  ScreenHost& host_;
  FileWatch& watch_;
};

}  // namespace

int RunWatch(const WatchSetup& setup) {
  std::string error;
  FileWatch watch(setup.file, error);
  if (!watch.ok()) {
    std::cerr << "scriptrt: " << pc::ShowableText(error) << '\n';
    return kExitNotWatched;
  }
  pc::MachineConfig config;
  if (!MakeMachineConfig(setup.options, setup.words, setup.executable, config, error)) {
    std::cerr << "scriptrt: " << pc::ShowableText(error) << '\n';
    return kExitNotWatched;
  }
  std::unique_ptr<ScreenHost> host = MakeTerminalHost(setup.options, &error);
  if (host == nullptr) {
    if (!error.empty()) std::cerr << "scriptrt: " << pc::ShowableText(error) << '\n';
    std::cerr << "scriptrt: --watch needs a terminal\n";
    return kExitNoTerminal;
  }
  host->StopWhenReadable(watch.fd(), kSaved);
  WatchRun run(setup, *host, watch);
  int status = 0;
  while (run.Once(status)) {
  }
  return status;
}

}  // namespace hosts
