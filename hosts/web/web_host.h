// The web host: the emulated PC in a browser page, on the real clock, drawn on the page's
// canvas. The page's script (page.js) holds the browser's side; the functions declared in
// web_imports.h reach it. A wait of the PC becomes a wait of the page that gives the
// browser back its thread (the player is built with Asyncify): the page wakes it at the
// wait's deadline or at the person's next input, and uses nothing in between.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "hosts/input_event.h"
#include "hosts/pictures/screen_picture.h"
#include "hosts/screen_dump.h"
#include "hosts/screen_host.h"
#include "hosts/screen_snapshot.h"

namespace hosts {

// The status a run ends with when the person asks for it to run again.
inline constexpr int kRestartStatus = -1;

class WebHost final : public ScreenHost {
 public:
  explicit WebHost(PictureOptions pictures) : pictures_(pictures) {}

  int64_t NowMicros() override;
  // Shows the screen, then waits for the deadline or the next input; throws
  // HostStop{kRestartStatus} when the person asks for a new run meanwhile.
  void Wait(pc::Machine& m, int64_t deadline) override;
  // A program that works without waiting gives the browser its thread once a frame.
  void Busy(pc::Machine& m) override;
  void TakeInput(pc::Machine& m) override;
  // DOS standard output stays on the page's screen.
  bool StdoutRedirected() const override { return false; }
  void WriteStdout(uint8_t) override {}
  void Beep() override;
  void Attach(pc::Machine& m) override;
  // A page writes no file of its own, ends by no signal and has no standard error on its
  // screen.
  bool OutputFailed() const override { return false; }
  int ending_signal() const override { return 0; }
  bool stderr_is_screen() const override { return false; }

 private:
  // The last screen shown.
  void End(pc::Machine& m) override;
  // Shows what changed; once the screen has settled, its text version follows.
  void Present(const pc::Machine& m, int64_t deadline);
  // False when no cell changed.
  bool DrawCells(const ScreenSnapshot& screen);
  void ShowCursor(const ScreenSnapshot& screen);
  bool TakeEvents(pc::Machine& m);
  void GiveWay(pc::Machine& m);
  void StopIfRestartAsked() const;
  void SetStatus(int status);

  PictureOptions pictures_;
  bool presented_ = false;
  ScreenSnapshot shown_;              // what the canvas shows
  std::vector<uint32_t> rgba_;        // the canvas's pixels (R, G, B, A bytes)
  std::vector<uint32_t> blink_rgba_;  // the blinking cells' other phase (--blink)
  std::string screen_text_;           // the text version last given to the page
  std::array<int, 6> cursor_{};       // what the cursor overlay shows
  bool cursor_set_ = false;
  std::deque<InputEvent> queue_;
  MouseTracker mouse_;
  int status_ = -1;
  int64_t last_give_way_ = 0;  // the page's own clock (ms) when the browser last ran
  double last_change_ = 0;     // the page's own clock (ms) when a cell last changed
  uint32_t busy_lines_ = 0;
};

}  // namespace hosts
