// Drawing: WriteText of a full row, the text command that leads to it, and a marquee step.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/bench_run.h"

namespace bench {
namespace {

constexpr int kColumns = 80;
constexpr int64_t kRenewAfterMicros = int64_t{1800} * 1000000;  // half an hour

// 80 characters and the NUL, as TextSource points at them.
std::array<uint8_t, kColumns + 1> RowText() {
  std::array<uint8_t, kColumns + 1> text{};
  for (int i = 0; i < kColumns; ++i)
    text[static_cast<size_t>(i)] = static_cast<uint8_t>('A' + i % 26);
  return text;
}

void WriteRow(benchmark::State& state, uint8_t column) {
  BenchRun run;
  const std::array<uint8_t, kColumns + 1> text = RowText();
  for (auto _ : state) {
    run.rt.text_source = text;
    run.rt.draw_row = 5;
    run.rt.var('C') = column;
    run.rt.text_mode = 0;
    run.rt.services.text_writer(run.rt);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kColumns);  // cells
}

// A row at column 0 of the full-screen window.
void BM_WriteTextRow(benchmark::State& state) { WriteRow(state, 0); }
BENCHMARK(BM_WriteTextRow);

// The same row centred (variable C at FFh).
void BM_WriteTextRowCentred(benchmark::State& state) { WriteRow(state, 0xFF); }
BENCHMARK(BM_WriteTextRowCentred);

// "NA5,0,<80 characters>": the text command's arguments, its text argument and WriteText.
void BM_TextCommandRow(benchmark::State& state) {
  BenchRun run;
  const std::array<uint8_t, kColumns + 1> text = RowText();
  const std::string line = "NA5,0," + std::string(text.begin(), text.end() - 1);
  for (auto _ : state) {
    run.Run(line);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // lines
}
BENCHMARK(BM_TextCommandRow);

// The study menu's title marquee across the whole screen: a band of 7 rows by 80 columns,
// the two-colour font 8. Each step waits for the retrace (the virtual clock jumps to it),
// moves 7 x 79 cells and enters 7. Items are steps, counted as the waits the command made
// (the first step of a command may find its retrace already there: at most one step in
// about 300 is missed).
void BM_MarqueeStep(benchmark::State& state) {
  const std::string line = "23,0,79,8,\"STUDIES of GOD'S ORVELIN for TODAY\"";
  auto run = std::make_unique<BenchRun>();
  int64_t steps = 0;
  for (auto _ : state) {
    // The virtual clock of a run stops at one hour; a fresh run starts again at 0.
    if (run->host.now > kRenewAfterMicros) {
      state.PauseTiming();
      run = std::make_unique<BenchRun>();
      state.ResumeTiming();
    }
    const int waits = run->host.waits;
    run->Run(line);
    steps += run->host.waits - waits;
  }
  state.SetItemsProcessed(steps);
  state.counters["steps_per_command"] =
      static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MarqueeStep);

}  // namespace
}  // namespace bench
