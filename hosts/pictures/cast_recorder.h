// Recordings of a run as asciicast v2 files: a JSON header line, then one event line
// [seconds, "o", "bytes"] for each frame that changes the screen, the bytes being what the
// terminal layer's frame composer sends to a canonical terminal (xterm-256color, UTF-8,
// 80 x 25) whatever terminal the program runs in, or none. Times are the run's clock:
// virtual under the headless host, so a recording is exact and repeatable; real in a
// terminal. Idle stretches keep their length unless an idle limit caps them, as
// asciinema's --idle-time-limit does. A player such as `asciinema play` shows the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/output_file.h"
#include "hosts/pictures/recordings.h"
#include "hosts/screen_host.h"
#include "hosts/terminal/terminal_compose.h"

namespace hosts {

inline constexpr char kCastTerminal[] = "xterm-256color";

struct CastSettings {
  int64_t idle_limit_us = 0;         // 0: idle stretches keep their length
  std::optional<int64_t> timestamp;  // the start, in seconds since 1970, when known
  bool blink = false;                // attribute bit 7 blinks (--blink)
};

// The header line of a recording with `settings`, newline included.
std::string CastHeader(const CastSettings& settings);

// Appends the event line [micros as seconds, "o", data] with `data` escaped for JSON.
void AppendCastEvent(std::string& out, int64_t micros, std::string_view data);

// Writes one recording: the header when it starts, an event for each frame that changes
// what the canonical terminal shows, the hand-back of the terminal at the end.
class CastRecorder {
 public:
  CastRecorder(std::string path, CastSettings settings);

  // Opens the file (never waiting for a FIFO's reader) and loads the canonical terminal.
  // False and `error` ("cannot write recording FILE: reason") when either fails.
  bool Start(std::string& error);
  // The screen is `screen` at `micros` on the run's clock (from the start of the run).
  void Frame(const ScreenSnapshot& screen, int64_t micros);
  // The run ends at `micros` showing `screen`: writes the last event (what changed, and
  // the terminal handed back), closes the file. False and `error` when any of the file
  // could not be written.
  bool Finish(const ScreenSnapshot& screen, int64_t micros, std::string& error);

  const std::string& path() const { return path_; }

 private:
  void Emit(int64_t micros);
  void Flush();

  std::string path_;
  CastSettings settings_;
  std::optional<FrameComposer> composer_;
  std::string frame_;    // the bytes of the frame being composed
  std::string pending_;  // event lines not yet written
  OutputFile file_;
  std::string write_error_;       // the first failure to write, if any
  int64_t last_run_us_ = 0;       // the run's time of the last event
  int64_t last_recorded_us_ = 0;  // its time in the recording (idle stretches capped)
};

// The recording of a run as the frame sink of its host (ScreenHost::PresentTo): an event
// for each screen the host presents that changes what the canonical terminal shows (the
// terminal host presents at every wait and once a retrace while the program works, the
// headless host at the same moments of its clock), times counted from Start.
using CastSink = RecorderSink<CastRecorder>;

}  // namespace hosts
