// The input of a headless run: the --keys tokens, read in order onto a virtual timeline
// that starts at 0.
//
//   g  7  é  "text"      keys typed (\" and \\ inside the quotes; another backslash is
//                        itself, so "C:\DOS" types what it shows)
//   Enter Esc F1 ...     named keys;  key:HHHH  any 16-bit key code (1 to 4 hex digits)
//   wait:2s wait:250ms wait:1.5s   what follows comes that much later
//   mouse:DX,DY          the mouse moves by DX, DY driver units
//   wheel:up wheel:down  one notch of the mouse wheel
//   press release click  the left button (click: down, and up again 100 ms later; the
//                        tokens after a click keep its place, only the release is later)
//   click:ROW,COL        the user's own pointer goes to that cell (from 0,0) and clicks
//   dump:FILE            the screen written to FILE at this point
//
// Key names and the words before ':' are read without regard to case ("enter", "WAIT:1s").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/input_event.h"

namespace hosts {

enum class TimelineAction : uint8_t { kInput, kDump };

struct TimelineEvent {
  int64_t at_us = 0;  // place on the timeline, microseconds from the start
  TimelineAction action = TimelineAction::kInput;
  InputEvent input;  // kInput
  std::string file;  // kDump
};

inline constexpr int64_t kClickMicros = 100000;  // a click's button is down this long
inline constexpr int kMouseStepLimit = 32767;    // |DX| and |DY| of one mouse: token

struct KeyTimeline {
  std::vector<TimelineEvent> events;  // by place; events at one place in listed order
  // A click:ROW,COL token: the timeline is for the user's own pointer (--mouse click).
  bool PlacesPointer() const;
};

// Reads the tokens of `script` into `timeline`. False and `error` naming the bad token
// ("unknown token 'x'", "bad wait 'wait:2'", ...) when one is wrong.
bool ParseKeyTimeline(std::string_view script, KeyTimeline& timeline, std::string& error);

}  // namespace hosts
