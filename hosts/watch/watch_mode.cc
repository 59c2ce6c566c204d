#include "hosts/watch/watch_mode.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <span>

#include "hosts/machine_setup.h"
#include "hosts/output_targets.h"
#include "hosts/run_on_host.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/watch/file_watch.h"
#include "pc/cp437.h"
#include "pc/display_adapter.h"
#include "pc/text_page.h"
#include "runtime/core/platform.h"

namespace hosts {

namespace {

// The status of the stop that a save makes; no process status is negative.
constexpr int kSaved = -1;
constexpr int kQuitStatus = 128 + SIGQUIT;  // the terminal's quit character, Ctrl-\ (a leave)
constexpr int kExitNoTerminal = 1;
constexpr int kExitNotWatched = 2;
constexpr int kExitWrongOption = 2;
constexpr uint8_t kNoteAttribute = 0x70;     // black on light grey
constexpr uint8_t kHeadingAttribute = 0x4F;  // white on red
constexpr uint8_t kTextAttribute = 0x07;
// A save's steps come closer together than this; the file is read once they are done.
constexpr int64_t kSettleMicros = 50000;
// A file that keeps changing is read this long after the first change all the same.
constexpr int64_t kMostSettleMicros = 1000000;

constexpr const char* kHint = " - saving it runs it again; Ctrl-\\ leaves";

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

// The file watch as the terminal host's source of stops: a save of the file stops the run;
// a change of another file in its folder is taken and nothing happens.
class SaveStops : public StopSource {
 public:
  explicit SaveStops(FileWatch& watch) : watch_(watch) {}
  int fd() const override { return watch_.fd(); }
  std::optional<HostStop> Take() override {
    if (watch_.TakeChanges()) return HostStop{kSaved, ""};
    return std::nullopt;
  }

 private:
  FileWatch& watch_;
};

// The runs of watch mode on one terminal, one for each save.
class Watcher {
 public:
  Watcher(const WatchSetup& setup, TerminalHost& host, FileWatch& watch, HeldStderr& err)
      : setup_(setup), host_(host), watch_(watch), err_(err) {}

  // The last run's dump or recording could not be written.
  bool last_failed() const { return last_failed_; }

  // One run of the file (or the screen of what is wrong with it) and the time after it;
  // how that ended: a save, or the end of watch mode.
  rt::RunEnd Once() {
    rt::ProgramAssembly program;
    std::string problem;
    bool runs = setup_.load(program, problem);
    pc::MachineConfig config;
    std::string error;
    if (!MakeMachineConfig(setup_.line.options, setup_.words,
                           ExecutableOf(program, setup_.line.argv0), config, error,
                           setup_.default_drive)) {
      problem += (problem.empty() || problem.ends_with('\n') ? "" : "\n") + error;
      runs = false;
    }
    if (!runs) return Problem(problem);
    const RunInputs inputs{setup_.file, ExecutableOf(program, setup_.line.argv0).string(),
                           DriveOf(setup_.line.options, setup_.default_drive)};
    RunSettings settings{&setup_.line.options, setup_.line.name, &err_,
                         [this](pc::Machine& m, RunOutcome& outcome) { return After(m, outcome); },
                         inputs};
    const RunOutcome outcome = RunOnHost(host_, program, std::move(config), settings);
    last_failed_ = outcome.output_failed;
    return outcome.end;
  }

 private:
  // The file's name without its folders, for the note.
  std::string Name() const { return std::filesystem::path(setup_.file).filename().string(); }

  // The end of the note: what a save does, or why saves are no longer seen.
  std::string Hint() const {
    if (watch_.problem().empty()) return kHint;
    return " - no longer watched: " + watch_.problem() + "; Ctrl-\\ leaves";
  }

  // Once the run is over: its status on the bottom row (with its first warning and its
  // first message) until a save. A run stopped by a save is followed by the next at once;
  // one stopped otherwise ends watch mode.
  rt::RunEnd After(pc::Machine& m, RunOutcome& outcome) {
    for (const std::string& message : outcome.messages) err_.Say(message);
    if (outcome.end.host_stop)
      return outcome.end.status == kSaved ? Settle(m) : Leave(m, outcome.end);
    std::string note = Name() + " ended with status " + std::to_string(outcome.end.status);
    if (!outcome.held_warnings.empty()) note += "; " + WarningsInBrief(outcome.held_warnings);
    if (!outcome.messages.empty()) note += "; " + outcome.messages.front();
    PutNote(m, note + Hint());
    return WaitForSave(m);
  }

  // What is wrong with the file, on the screen of a PC that runs nothing, until a save.
  rt::RunEnd Problem(const std::string& problem) {
    pc::MachineConfig bare;
    bare.mono = setup_.line.options.mono;
    pc::Machine m(std::move(bare), host_);
    host_.Attach(m);
    ShowProblem(m, setup_.file, problem);
    PutNote(m, Name() + " does not run" + Hint());
    last_failed_ = false;
    return WaitForSave(m);
  }

  // The host shows the last screen and waits without a clock until a save or the quit
  // character (Ctrl-\), each of which stops it. Keys typed meanwhile go to the PC that ran
  // last, which reads none.
  rt::RunEnd WaitForSave(pc::Machine& m) {
    host_.Detach(m);
    try {
      for (;;) host_.Wait(m, pc::kNoDeadline);
    } catch (const HostStop& stop) {
      if (stop.status == kSaved) return Settle(m);
      return Leave(m, stop);
    }
  }

  // A save may be several steps (the old file moved away, the new one made, then written):
  // the file is read once no change has come for a while (or a second after the first,
  // for a file that keeps changing). Meanwhile the host waits as ever: Ctrl-\, signals and
  // a resize act at once.
  rt::RunEnd Settle(pc::Machine& m) {
    host_.Detach(m);
    const int64_t first = host_.NowMicros();
    int64_t last = first;
    for (;;) {
      const int64_t until = std::min(last + kSettleMicros, first + kMostSettleMicros);
      if (host_.NowMicros() >= until) return {kSaved, "", true};
      try {
        host_.Wait(m, until);
      } catch (const HostStop& stop) {
        if (stop.status != kSaved) return Leave(m, stop);
        last = host_.NowMicros();
      }
    }
  }

  // The end of watch mode: the terminal put back (a stop of the terminal host has done it
  // already).
  rt::RunEnd Leave(pc::Machine& m, const rt::RunEnd& end) {
    host_.Finish(m);
    return end;
  }
  rt::RunEnd Leave(pc::Machine& m, const HostStop& stop) {
    if (!stop.message.empty()) err_.Say(stop.message);
    return Leave(m, rt::RunEnd{stop.status, stop.message, true});
  }

 private:
  const WatchSetup& setup_;
  TerminalHost& host_;
  FileWatch& watch_;
  HeldStderr& err_;
  bool last_failed_ = false;
};

void Complain(const std::string& name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), pc::ShowableText(message).c_str());
}

}  // namespace

int RunWatch(const WatchSetup& setup) {
  const std::string& name = setup.line.name;
  const HostOptions& options = setup.line.options;
  std::string error;
  // The files of every run are checked once: none may be what the runs read.
  if (!CheckOutputTargets(options,
                          {setup.file, ExecutableOf({}, setup.line.argv0).string(),
                           DriveOf(options, setup.default_drive)},
                          error)) {
    Complain(name, error);
    return kExitWrongOption;
  }
  // Each run writes its files at its end, while the terminal shows the note.
  if (TakesStandardOutput(options) && isatty(STDOUT_FILENO) != 0) {
    const bool dump = std::ranges::any_of(options.dump_files, IsStandardOutput);
    Complain(name, std::string(dump ? "--dump" : "--record") +
                       " -: standard output is the terminal watch mode draws on (redirect it, "
                       "or name a file)");
    return kExitWrongOption;
  }
  FileWatch watch(setup.file, error);
  if (!watch.ok()) {
    Complain(name, error);
    return kExitNotWatched;
  }
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(TerminalConfigOf(options), &error);
  if (host == nullptr) {
    if (!error.empty()) Complain(name, error);
    Complain(name, "--watch needs a terminal");
    return kExitNoTerminal;
  }
  SaveStops stops(watch);
  host->StopWhen(&stops);
  HeldStderr err(host->stderr_is_screen());
  Watcher watcher(setup, *host, watch, err);
  rt::RunEnd end;
  try {
    do {
      end = watcher.Once();
    } while (end.host_stop && end.status == kSaved);
  } catch (const std::exception& e) {
    // A fault of our own between runs: the host puts the terminal back as it goes.
    host.reset();
    err.Release();
    Complain(name, std::string("internal error: ") + e.what());
    return 1;
  }
  host.reset();
  err.Release();
  if (end.status != kQuitStatus) return end.status;
  if (!watch.problem().empty()) return kExitNotWatched;
  return watcher.last_failed() ? kOutputFailedStatus : 0;
}

}  // namespace hosts
