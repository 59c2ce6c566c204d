#include "hosts/run_on_host.h"

#include <cctype>
#include <ctime>
#include <exception>
#include <memory>
#include <utility>

#include "hosts/pictures/cast_recorder.h"
#include "hosts/pictures/gif_recorder.h"
#include "hosts/pictures/recordings.h"
#include "hosts/pictures/screen_files.h"
#include "hosts/pictures/screens_writer.h"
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

bool IsGifName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".gif";
}

// A recording for each --record: a GIF for a name ending in .gif, else an asciicast.
std::unique_ptr<Recordings> RecordingsOf(const HostOptions& options,
                                         const pc::MachineConfig& config) {
  if (options.record_files.empty()) return nullptr;
  auto recordings = std::make_unique<Recordings>();
  for (const std::string& file : options.record_files) {
    if (IsGifName(file)) {
      GifSettings settings;
      settings.idle_limit_us = options.idle_time_limit_us;
      settings.loop = !options.no_loop;
      settings.picture.blink = options.blink;
      recordings->Add(std::make_unique<GifSink>(file, settings));
    } else {
      recordings->Add(std::make_unique<CastSink>(file, CastSettingsOf(options, config)));
    }
  }
  return recordings;
}

// --screens: the writer, and the hook that gives it the screen at each key wait, times from
// the start of the run.
struct ScreensOfRun {
  ScreensWriter writer;
  bool started = false;
  std::string start_error;
  int64_t origin = 0;
};

std::unique_ptr<ScreensOfRun> ScreensOf(const HostOptions& options, const RunInputs& inputs) {
  std::string error;
  const std::optional<ScreensTarget> target = ParseScreensTarget(options.screens, error);
  if (!target) return nullptr;
  return std::make_unique<ScreensOfRun>(
      ScreensOfRun{ScreensWriter(*target, PictureOptions{options.blink}, inputs), false, "", 0});
}

// The run itself, protected: the program's end and a host's stop come back from
// ProgramRun::Run; any other exception is a fault of our own.
rt::RunEnd Interpret(ScreenHost& host, rt::ProgramRun& run, Recordings* recordings,
                     ScreensOfRun* screens, const std::string& name) {
  try {
    host.Attach(run.machine());
    if (recordings != nullptr && recordings->Start(host.NowMicros())) host.PresentTo(recordings);
    if (screens != nullptr) {
      screens->origin = host.NowMicros();
      screens->started = screens->writer.Start(screens->start_error);
      if (screens->started) {
        run.state().key_wait = [&host, &run, screens](const rt::RuntimeState&) {
          screens->writer.Screen(TakeSnapshot(run.machine()), host.NowMicros() - screens->origin);
        };
      }
    }
    return run.Run();
  } catch (const std::exception& e) {
    return {kExitInternalError, name + ": internal error: " + e.what(), true};
  }
}

// The files of a run that is over: the recordings' ends (given their last screen here
// unless the host's Finish has), the screens' index or PDF, the dumps.
void WriteFiles(ScreenHost& host, pc::Machine& m, const Recordings* recordings,
                ScreensOfRun* screens, const RunSettings& settings, RunOutcome& outcome) {
  host.EndFrames(m);
  const auto failed = [&](const std::string& error) {
    outcome.messages.push_back(settings.name + ": " + error);
    outcome.output_failed = true;
  };
  if (recordings != nullptr) {
    for (const std::string& error : recordings->Errors()) failed(error);
  }
  std::string error;
  if (screens != nullptr) {
    if (!screens->started) {
      failed(screens->start_error);
    } else if (!screens->writer.Finish(error)) {
      failed(error);
    }
  }
  const HostOptions& options = *settings.options;
  for (const std::string& file : options.dump_files) {
    if (!WriteScreenFile(m, file, PictureOptions{options.blink}, error)) failed(error);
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
  const std::unique_ptr<Recordings> recordings = RecordingsOf(options, config);
  const std::unique_ptr<ScreensOfRun> screens = ScreensOf(options, settings.inputs);
  rt::ProgramRun run(program, std::move(config), host);
  // Warnings, like the trace, wait until the terminal is put back when standard error is
  // the terminal the host draws on.
  WarningReport warnings(program.script_file.empty() ? settings.name : program.script_file,
                         host.stderr_is_screen() || settings.after != nullptr);
  if (options.trace) InstallTrace(run.state(), settings.err->file());
  if (options.warn) run.state().warnings = warnings.hooks();
  RunOutcome outcome;
  outcome.end = Interpret(host, run, recordings.get(), screens.get(), settings.name);
  if (!outcome.end.message.empty()) outcome.messages.push_back(outcome.end.message);
  pc::Machine& m = run.machine();
  if (settings.after) {
    WriteFiles(host, m, recordings.get(), screens.get(), settings, outcome);
    outcome.held_warnings = warnings.TakeHeld();
    outcome.end = settings.after(m, outcome);
    outcome.output_failed = outcome.output_failed || host.OutputFailed();
    return outcome;
  }
  // The files once the terminal is put back: a dump to standard output follows the last
  // screen.
  host.Finish(m);
  WriteFiles(host, m, recordings.get(), screens.get(), settings, outcome);
  outcome.output_failed = outcome.output_failed || host.OutputFailed();  // a dump: token
  settings.err->Release();
  warnings.Flush();
  for (const std::string& message : outcome.messages) settings.err->Say(message);
  return outcome;
}

}  // namespace hosts
