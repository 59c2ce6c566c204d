// A headless tour of studymenu (title sequence, every study, the closing screen) against
// the clock: how many times faster than real time it runs.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "bench/studymenu_tour.h"

namespace bench {
namespace {

const Tour& TheTour() {
  static const Tour tour = BuildTour(StudiesDirectory());
  return tour;
}

// Items are tours; "speedup" is the tours' virtual time over the wall time they took.
void BM_StudymenuHeadlessTour(benchmark::State& state) {
  const Tour& tour = TheTour();
  const std::string studies = StudiesDirectory();
  double virtual_seconds = 0;
  for (auto _ : state) {
    const HeadlessResult result = RunStudymenuHeadless(tour.keys, studies);
    if (result.status != 0) state.SkipWithError("the tour did not end with status 0");
    virtual_seconds += static_cast<double>(result.virtual_micros) * 1e-6;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["virtual_s"] = static_cast<double>(tour.virtual_micros) * 1e-6;
  state.counters["speedup"] = benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StudymenuHeadlessTour)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
