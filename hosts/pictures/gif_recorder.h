// Recordings of a run as animated GIF files (giflib): the screen drawn as the PNG pictures
// draw it (screen_picture.h: the VGA font, the 16 colours, the cursor), one frame for each
// change of the screen, each frame only the block of pixels that changed since the frame
// before it. Frame delays are the run's clock in hundredths of a second (virtual headless,
// real in a terminal), counted on the whole run so that their rounding never adds up: the
// delays of a recording sum to its length, rounded once. Idle stretches are capped as the
// asciicast recordings cap them. A screen that would show for less than kMinGifDelay is
// not given a frame of its own: the next frame shows what it changed too. That keeps a
// recording to about 16 frames a second where the screen changes faster (a marquee that
// steps at every retrace redraws most of its band in each frame, and GIF has no cheaper
// way to say it), and no delay below the two hundredths that viewers stretch to ten.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/output_file.h"
#include "hosts/pictures/recordings.h"
#include "hosts/pictures/screen_picture.h"
#include "hosts/screen_snapshot.h"

namespace hosts {

// The shortest delay a frame gets, in hundredths of a second.
inline constexpr int kMinGifDelay = 6;

struct GifSettings {
  int64_t idle_limit_us = 0;  // 0: idle stretches keep their length
  bool loop = true;           // the animation plays again and again (else once)
  PictureOptions picture;
};

class GifRecorder {
 public:
  GifRecorder(std::string path, GifSettings settings);
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // Opens the file (never waiting for a FIFO's reader). False and `error` ("cannot write
  // recording FILE: reason") when it cannot be.
  bool Start(std::string& error);
  // The screen is `screen` at `micros` on the run's clock (from the start of the run). The
  // first screen starts the animation, whenever it comes.
  void Frame(const ScreenSnapshot& screen, int64_t micros);
  // The run ends at `micros` showing `screen`: writes the last frames and closes the file.
  // False and `error` when any of the file could not be written.
  bool Finish(const ScreenSnapshot& screen, int64_t micros, std::string& error);

  const std::string& path() const { return path_; }

 private:
  struct Encoder;

  int64_t Recorded(int64_t micros);
  void Emit(int delay);
  void TrimToChanges(const std::vector<uint8_t>& before, int& x, int& y, int& width,
                     int& height) const;
  void Flush();

  std::string path_;
  GifSettings settings_;
  OutputFile file_;
  std::unique_ptr<Encoder> encoder_;
  std::string write_error_;  // the first failure, if any
  bool started_ = false;     // a first screen came
  ScreenSnapshot shown_;     // the screen the frames written so far end on
  bool shown_any_ = false;
  ScreenSnapshot pending_;   // the latest screen, not written yet
  int64_t start_cs_ = 0;     // where the pending screen starts in the animation
  int64_t last_run_us_ = 0;  // the run's time of the last screen seen
  int64_t recorded_us_ = 0;  // that time in the recording (idle stretches capped)
  ScreenPicture canvas_;     // the picture the frames written so far compose
};

// The GIF recording of a run as one of its recordings (recordings.h): the frames its host
// presents, times counted from Start.
using GifSink = RecorderSink<GifRecorder>;

// The block of cells in which `a` and `b` look different (the cursor's cells where it
// differs); empty when they look the same.
CellRect ChangedCells(const ScreenSnapshot& a, const ScreenSnapshot& b);

}  // namespace hosts
