#include "hosts/run_on_host.h"

#include <ctime>
#include <exception>
#include <memory>
#include <utility>

#include "hosts/pictures/cast_recorder.h"
#include "hosts/pictures/screen_files.h"
#include "hosts/trace_line.h"
#include "hosts/warning_report.h"
#include "pc/cp437.h"

namespace hosts {

namespace {

constexpr int kExitInternalError = 1;

// Days from 1970-01-01 to the date (proleptic Gregorian).
int64_t DaysSinceEpoch(const pc::Date& d) {
  const int y = d.year - (d.month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return int64_t{era} * 146097 + day_of_era - 719468;
}

// The recording's settings. A headless recording's start is the virtual clock's (so the
// same run gives the same file); a terminal's is now.
CastSettings CastSettingsOf(const HostOptions& options, const pc::MachineConfig& config) {
  CastSettings settings;
  settings.idle_limit_us = options.idle_time_limit_us;
  settings.blink = options.blink;
  settings.timestamp =
      options.headless ? DaysSinceEpoch(config.start_date) * 86400 + config.start_time_us / 1000000
                       : static_cast<int64_t>(std::time(nullptr));
  return settings;
}

void InstallTrace(rt::RuntimeState& rt, std::FILE* out) {
  rt.trace = [out](const rt::RuntimeState& state, uint32_t line_number) {
    std::fputs(TraceLine(state, line_number).c_str(), out);
  };
}

// The run itself, protected: the program's end and a host's stop come back from
// ProgramRun::Run; any other exception is a fault of our own.
rt::RunEnd Interpret(ScreenHost& host, rt::ProgramRun& run, CastSink* sink,
                     const std::string& name) {
  try {
    host.Attach(run.machine());
    if (sink != nullptr && sink->Start(host.NowMicros())) host.PresentTo(sink);
    return run.Run();
  } catch (const std::exception& e) {
    return {kExitInternalError, name + ": internal error: " + e.what(), true};
  }
}

// The files of a run that is over: the recording's end (given its last screen here unless
// the host's Finish has), the dump.
void WriteFiles(ScreenHost& host, pc::Machine& m, const CastSink* sink, const RunSettings& settings,
                RunOutcome& outcome) {
  host.EndFrames(m);
  if (sink != nullptr && !sink->error().empty()) {
    outcome.messages.push_back(settings.name + ": " + sink->error());
    outcome.output_failed = true;
  }
  const HostOptions& options = *settings.options;
  std::string error;
  if (!options.dump_file.empty() &&
      !WriteScreenFile(m, options.dump_file, PictureOptions{options.blink}, error)) {
    outcome.messages.push_back(settings.name + ": " + error);
    outcome.output_failed = true;
  }
}

}  // namespace

std::FILE* HeldStderr::file() {
  if (!hold_) return stderr;
  if (held_ == nullptr) held_ = std::tmpfile();
  return held_ != nullptr ? held_ : stderr;
}

void HeldStderr::Say(const std::string& text) {
  std::fprintf(file(), "%s\n", pc::ShowableText(text).c_str());
}

void HeldStderr::Release() {
  hold_ = false;
  if (held_ == nullptr) return;
  std::rewind(held_);
  char buffer[8192];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, held_)) > 0) std::fwrite(buffer, 1, n, stderr);
  std::fclose(held_);
  held_ = nullptr;
}

RunOutcome RunOnHost(ScreenHost& host, const rt::ProgramAssembly& program, pc::MachineConfig config,
                     const RunSettings& settings) {
  const HostOptions& options = *settings.options;
  host.set_program_name(settings.name);
  // On the heap: a run without a recording keeps its stack as small as it was.
  std::unique_ptr<CastSink> sink;
  if (!options.record_file.empty()) {
    sink = std::make_unique<CastSink>(options.record_file, CastSettingsOf(options, config));
  }
  rt::ProgramRun run(program, std::move(config), host);
  // Warnings, like the trace, wait until the terminal is put back when standard error is
  // the terminal the host draws on.
  WarningReport warnings(program.script_file.empty() ? settings.name : program.script_file,
                         host.stderr_is_screen() || settings.after != nullptr);
  if (options.trace) InstallTrace(run.state(), settings.err->file());
  if (options.warn) run.state().warnings = warnings.hooks();
  RunOutcome outcome;
  outcome.end = Interpret(host, run, sink.get(), settings.name);
  if (!outcome.end.message.empty()) outcome.messages.push_back(outcome.end.message);
  pc::Machine& m = run.machine();
  if (settings.after) {
    WriteFiles(host, m, sink.get(), settings, outcome);
    outcome.held_warnings = warnings.TakeHeld();
    outcome.end = settings.after(m, outcome);
    outcome.output_failed = outcome.output_failed || host.OutputFailed();
    return outcome;
  }
  // The files once the terminal is put back: a dump to standard output follows the last
  // screen.
  host.Finish(m);
  WriteFiles(host, m, sink.get(), settings, outcome);
  outcome.output_failed = outcome.output_failed || host.OutputFailed();  // a dump: token
  settings.err->Release();
  warnings.Flush();
  for (const std::string& message : outcome.messages) settings.err->Say(message);
  return outcome;
}

}  // namespace hosts
