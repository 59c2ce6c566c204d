// The headless host: a virtual screen and a virtual clock. Time starts at 0 and moves only
// while the program waits, jumping straight to the next thing due (the wait's deadline,
// the next event of the key timeline), so a 50-second pause takes no real time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/key_timeline.h"
#include "hosts/pictures/screen_picture.h"
#include "hosts/screen_host.h"

namespace hosts {

// Lines a headless program may run while the virtual clock stands still (it does not
// wait): thousands of times the longest such stretch of the delivered programs and the
// tests (a few hundred lines), minutes of work for the PC the scripts were written for, yet
// reached in a tenth of a second here. The --help text names it too.
inline constexpr int64_t kDefaultMaxBusyLines = 1000000;

inline constexpr int kHeadlessStopStatus = 125;
inline constexpr int64_t kHeadlessTimeLimitMicros = int64_t{3600} * 1000000;  // one hour
inline constexpr char kInputEndedMessage[] =
    "headless: input ended while the program waits for a key";
inline constexpr char kTimeLimitMessage[] = "headless: time limit";

class HeadlessHost : public ScreenHost {
 public:
  // `errors` receives the messages of dumps that cannot be written, a line each; without
  // it they go to standard error. `max_busy_lines`: the most lines run without a wait that
  // moves the clock. `pictures` is how the timeline's .png and .html dumps show the screen.
  explicit HeadlessHost(KeyTimeline timeline, std::string* errors = nullptr,
                        int64_t max_busy_lines = kDefaultMaxBusyLines,
                        PictureOptions pictures = {});

  int64_t NowMicros() override { return now_; }
  // Presents the screen (to the frame sink), writes the dumps that are ready, then moves
  // the clock to the deadline, delivering the timeline's events on the way and returning
  // early at input. Throws
  // HostStop{125, kInputEndedMessage} when the program waits for input that will never
  // come, HostStop{125, kTimeLimitMessage} for a wait past one hour of virtual time.
  void Wait(pc::Machine& m, int64_t deadline) override;
  // Delivers the events before the timeline's first wait: keys typed ahead.
  void Attach(pc::Machine& m) override;
  // Presents the screen once a retrace of the clock, as the terminal host does while the
  // program works; counts the line just run and throws HostStop{125, "headless: N lines
  // without a wait"}, naming the line, when the program has run more than max_busy_lines
  // lines since the clock last moved: such a program never waits again, and a run must
  // always end.
  void Busy(pc::Machine& m) override;
  // Input comes only at waits, when the clock reaches it.
  void TakeInput(pc::Machine&) override {}
  // DOS standard output goes to the emulated console; a bell makes no sound.
  bool StdoutRedirected() const override { return false; }
  void WriteStdout(uint8_t) override {}
  void Beep() override {}
  // True once a dump of the timeline could not be written.
  bool OutputFailed() const override { return output_failed_; }
  int ending_signal() const override { return 0; }
  bool stderr_is_screen() const override { return false; }

 private:
  // Writes every dump not yet written.
  void End(pc::Machine& m) override;
  // A dump whose place is reached; it waits until the program has taken from the BIOS
  // buffer every key it accepted before the dump (dropped keys count as taken).
  struct PendingDump {
    std::string file;
    int keys_before;
  };

  bool DeliverDue(pc::Machine& m);
  bool Deliver(pc::Machine& m, const TimelineEvent& event);
  void WriteReadyDumps(pc::Machine& m);
  void Write(pc::Machine& m, const std::string& file);
  int64_t NextEventPlace() const;

  std::vector<TimelineEvent> events_;
  size_t next_event_ = 0;
  std::vector<PendingDump> pending_;  // oldest first
  int64_t now_ = 0;
  int keys_accepted_ = 0;
  std::string* errors_;
  int64_t max_busy_lines_;
  int64_t busy_lines_ = 0;  // lines run since the clock last moved
  int64_t last_frame_ = 0;  // the clock when the screen was last presented
  PictureOptions pictures_;
  bool output_failed_ = false;  // a dump: file could not be written
};

}  // namespace hosts
