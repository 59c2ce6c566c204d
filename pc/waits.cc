// Waiting. A program polls (a key, the mouse, the tick count, the retrace bit) and calls the
// DOS idle between polls; each poll records what it looked at, and the idle waits on the
// host for the next moment at which one of those answers can change. Nothing spins.
#include <algorithm>
#include <utility>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

int64_t FrameAt(int64_t us) {
  return std::max<int64_t>(us, 0) * kRetracesPerSecond / kMicrosPerSecond;
}

// Frame k begins at k / 70 s, rounded up to the microsecond inside it.
int64_t FrameStart(int64_t frame) {
  return (frame * kMicrosPerSecond + kRetracesPerSecond - 1) / kRetracesPerSecond;
}

// Host time at which the tick count next changes.
int64_t NextTick(Machine::Impl& s) {
  const int64_t start = s.config.start_time_us;
  return MicrosForTicks(TicksIn(start + s.host.NowMicros()) + 1) - start;
}

int64_t Deadline(Machine::Impl& s, unsigned watched) {
  if (watched == 0) return s.host.NowMicros();  // only a look at the input
  int64_t deadline = kNoDeadline;
  if ((watched & kWatchTime) != 0) deadline = std::min(deadline, NextTick(s));
  if ((watched & kWatchRetrace) != 0) {
    deadline = std::min(deadline, FrameStart(s.last_retrace_frame + 1));
  }
  return deadline;
}

}  // namespace

// Each retrace is reported once: a read in the frame whose retrace was already reported
// sees the bit clear, and the next retrace is what the program waits for.
uint8_t ReadCrtStatusPort(Machine::Impl& s) {
  const int64_t frame = FrameAt(s.host.NowMicros());
  if (frame > s.last_retrace_frame) {
    s.last_retrace_frame = frame;
    return kStatusRetrace | 0x01;  // vertical retrace, display disabled
  }
  s.watched |= kWatchRetrace;
  return 0;
}

void Machine::Idle() {
  Impl& s = *impl_;
  const unsigned watched = s.watched;
  // Input wakes every wait (Host::Wait), also one for a tick or a retrace alone: the time
  // the loop reads after every command is watched too, and a key must never wait for that
  // tick. Cleared here too, so that input a program never polls costs one look, not a spin.
  const bool look_only = std::exchange(s.unseen_input, 0u) != 0;
  host_.Wait(*this, look_only ? host_.NowMicros() : Deadline(s, watched));
  s.watched = 0;
  UpdateTickCount(s);
}

}  // namespace pc
