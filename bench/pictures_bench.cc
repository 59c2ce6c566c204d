// Pictures and recordings: what a PNG picture of a screen costs, what one recorded frame
// costs (composed for the canonical xterm-256color terminal, escaped into an asciicast
// event and written), and a headless tour of studymenu with --record against the clock.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/study_screens.h"
#include "bench/studymenu_tour.h"
#include "hosts/headless/headless_host.h"
#include "hosts/pictures/cast_recorder.h"
#include "hosts/pictures/png_file.h"
#include "hosts/pictures/screen_picture.h"
#include "hosts/terminal/terminal_renderer.h"

namespace bench {
namespace {

using Frames = std::vector<hosts::ScreenSnapshot>;

// The study menu with its bar on item 1, then on item 2.
Frames MenuFrames() {
  BenchRun run;
  for (const char* line : kStudyMenuLines) run.Run(line);
  Frames frames;
  int64_t at = run.host.now;
  for (uint16_t key : {kKeyDown, kKeyEsc}) {
    run.host.At(++at, [&frames, key](pc::Machine& m) {
      frames.push_back(hosts::TakeSnapshot(m));
      m.PushKey(key);
    });
  }
  run.Run(kStudyMenuCommand);
  return frames;
}

// Two screens of which every cell differs: glyphs and colours all changed.
Frames EveryCellFrames() {
  Frames frames(2);
  for (size_t f = 0; f < 2; ++f) {
    for (size_t i = 0; i < frames[f].cells.size(); i += 2) {
      frames[f].cells[i] = static_cast<uint8_t>(0x21 + (i / 2 + f) % 0xDE);
      frames[f].cells[i + 1] = static_cast<uint8_t>((i / 2) * 7 + f * 0x11);
    }
  }
  return frames;
}

// A banner marquee scrolling across the screen, a frame each retrace.
Frames MarqueeFrames() {
  BenchRun run;
  run.Run("=A14,1");
  Frames frames;
  for (int step = 1; step <= 120; ++step) {
    run.host.At(step * (1000000 / 70),
                [&frames](pc::Machine& m) { frames.push_back(hosts::TakeSnapshot(m)); });
  }
  run.Run("23,,70,8,\"STUDIES of GOD'S ORVELIN for TODAY  -  BIBLE STUDIES\"");
  return frames;
}

// Microseconds per PNG picture: the drawing in the VGA font and libpng's encoding.
void BM_PngPicture(benchmark::State& state, Frames (*screens)()) {
  const hosts::ScreenSnapshot screen = screens().front();
  std::string png, error;
  for (auto _ : state) {
    png.clear();
    if (!hosts::EncodePng(hosts::DrawScreen(screen, {}), png, error)) {
      state.SkipWithError(error.c_str());
    }
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK_CAPTURE(BM_PngPicture, menu, MenuFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PngPicture, every_cell, EveryCellFrames)->Unit(benchmark::kMicrosecond);

// Microseconds per recorded frame, the frames of `screens` in turn, written to /dev/null.
void BM_CastFrame(benchmark::State& state, Frames (*screens)()) {
  const Frames frames = screens();
  hosts::CastRecorder recorder("/dev/null", {});
  std::string error;
  if (!recorder.Start(error)) state.SkipWithError(error.c_str());
  int64_t micros = 0;
  size_t next = 0;
  for (auto _ : state) {
    recorder.Frame(frames[next], micros += 14286);
    next = (next + 1) % frames.size();
  }
  state.SetItemsProcessed(state.iterations());
  recorder.Finish(frames.front(), micros, error);
}
BENCHMARK_CAPTURE(BM_CastFrame, menu_bar_step, MenuFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CastFrame, marquee_step, MarqueeFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CastFrame, every_cell, EveryCellFrames)->Unit(benchmark::kMicrosecond);

// The tour of tour_bench, recorded; "speedup" is virtual time over wall time.
void BM_StudymenuRecordedTour(benchmark::State& state) {
  static const Tour tour = BuildTour(StudiesDirectory());
  const std::string studies = StudiesDirectory();
  double virtual_seconds = 0;
  for (auto _ : state) {
    const HeadlessResult result = RunStudymenuHeadless(tour.keys, studies, "/dev/null");
    if (result.status != 0) state.SkipWithError("the tour did not end with status 0");
    virtual_seconds += static_cast<double>(result.virtual_micros) * 1e-6;
  }
  state.counters["virtual_s"] = static_cast<double>(tour.virtual_micros) * 1e-6;
  state.counters["speedup"] = benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StudymenuRecordedTour)->UseRealTime()->Unit(benchmark::kMillisecond);

// studymenu's title sequence (until its menu waits, 18.3 s of virtual time) recorded into
// `file`: an asciicast, a GIF, or (empty) no recording; "bytes" is the file's size.
void BM_StudymenuTitleRecorded(benchmark::State& state, const char* file) {
  const std::string studies = StudiesDirectory();
  const std::string path =
      *file == '\0' ? "" : (std::filesystem::temp_directory_path() / file).string();
  for (auto _ : state) {
    const HeadlessResult result = RunStudymenuHeadless("", studies, path);
    if (result.message != hosts::kInputEndedMessage) state.SkipWithError("the title did not end");
  }
  std::error_code ec;
  if (path.empty()) return;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, ec));
  std::filesystem::remove(path, ec);
}
BENCHMARK_CAPTURE(BM_StudymenuTitleRecorded, none, "")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudymenuTitleRecorded, cast, "bench_title.cast")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudymenuTitleRecorded, gif, "bench_title.gif")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
