// A headless tour of studymenu: the title sequence, every study (paged down, to its end and
// back), and the closing screen, run in-process exactly as `studymenu --headless` runs it,
// so that its virtual time can be set against the wall time it takes.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/runtime_state.h"

namespace bench {

// Where the study files are: $TEXTSTAGE_SOURCE_DIR, else the source tree this was built
// from, then programs/studymenu/studies.
std::string StudiesDirectory();

struct HeadlessResult {
  int status = 0;              // the exit status studymenu would give
  std::string message;         // the headless host's stop message, if it stopped the run
  int64_t virtual_micros = 0;  // the virtual clock when the run ended
};

// Runs `studymenu --headless --clock 1994-03-05T10:00:00 --drive DIR --keys KEYS`, with
// `--record RECORD_FILE` when that is not empty.
HeadlessResult RunStudymenuHeadless(const std::string& keys, const std::string& studies,
                                    const std::string& record_file = "");

struct Tour {
  std::string keys;            // the --keys timeline
  int64_t virtual_micros = 0;  // the virtual time of the whole tour
};

// Builds the tour's timeline: each key comes 1 ms after the program starts to wait for it
// (a wait with no time-out), so the tour's virtual time is the program's own timed content
// (animations, timed pauses) and nothing of a user's reading time. Throws
// std::runtime_error when the program does not wait where the tour expects it or does not
// end with status 0 after the last key.
Tour BuildTour(const std::string& studies);

}  // namespace bench
