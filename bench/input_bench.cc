// Input and viewing: one pass of the study menu (restore the screen copy, recolour the
// bar, wait for a key, move), and the file viewer's draw of a window from a 64 KiB file.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_run.h"
#include "bench/study_screens.h"

namespace bench {
namespace {

constexpr int kKeysPerCommand = 64;

// The menu runs with 64 Downs queued and then Esc: 65 passes a command, the copy of the
// screen taken and freed once. Items are passes.
void BM_MenuPass(benchmark::State& state) {
  BenchRun run;
  for (const char* line : kStudyMenuLines) run.Run(line);
  for (auto _ : state) {
    state.PauseTiming();
    run.Type(kKeyDown, kKeysPerCommand);
    run.Type(kKeyEsc);
    state.ResumeTiming();
    run.Run(kStudyMenuCommand);
  }
  state.SetItemsProcessed(state.iterations() * (kKeysPerCommand + 1));
}
BENCHMARK(BM_MenuPass);

// The viewer over the whole screen with Up and Down alternating: every key draws the 25
// rows again, finding the top line from the start of the text. Items are draws: the first
// page and one for every key but the Esc that ends the command. The file is opened and
// read once a command, for 64 draws.
void ViewerDraws(benchmark::State& state, const char* line, uint16_t first, uint16_t second) {
  BenchRun run("QUIT\n", WithStudyFile());
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kKeysPerCommand / 2; ++i) {
      run.Type(first);
      run.Type(second);
    }
    run.Type(kKeyEsc);
    state.ResumeTiming();
    run.Run(line);
  }
  state.SetItemsProcessed(state.iterations() * (kKeysPerCommand + 1));
}

// At the end of the text: the top line is lowered to the last (1000, line 1001).
void BM_ViewerDrawAtEnd(benchmark::State& state) {
  ViewerDraws(state, "gB65535,0,STUDY.TXT", kKeyUp, kKeyDown);
}
BENCHMARK(BM_ViewerDrawAtEnd);

// At the start, for comparison.
void BM_ViewerDrawAtStart(benchmark::State& state) {
  ViewerDraws(state, "gASTUDY.TXT", kKeyDown, kKeyUp);
}
BENCHMARK(BM_ViewerDrawAtStart);

// Open, read the 64 KiB, count the lines, draw the last page once and leave (/Q).
void BM_ViewerOpenAndDrawAtEnd(benchmark::State& state) {
  BenchRun run("QUIT\n", WithStudyFile());
  for (auto _ : state) run.Run("gB65535,0,STUDY.TXT /Q");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewerOpenAndDrawAtEnd);

}  // namespace
}  // namespace bench
