// The line loop: lines per second on a branch-heavy script, and on straight no-op lines
// for the loop's own cost (end test, expansion, dispatch, time variables, advance).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bench/bench_run.h"

namespace bench {
namespace {

constexpr int kFillerLines = 40;

// Lines that are never executed but that every label search walks over, as the text and
// frame lines of a real script are.
std::string Filler(int section) {
  std::string lines;
  for (int i = 0; i < kFillerLines; ++i) {
    lines += "NA" + std::to_string(i % 25) + ",2,section " + std::to_string(section) +
             " text that the label search steps over\n";
  }
  return lines;
}

// A loop of 15 rounds, counted by the foreground of variable I ("=A+1" wraps within four
// bits): each round calls a subroutine and jumps through a computed label, "BAc%°I%", to
// a label line far down the script, which jumps back to the top. 16 (the wrap) quits.
std::string BranchHeavyScript() {
  std::string s = "=A0,1\n:top\n=A+1\nBBwork\nBAc%°I%\n" + Filler(1) + ":work\n0\nBD\n";
  for (int label = 17; label <= 31; ++label) {
    s += ":c" + std::to_string(label) + "\nBAtop\n";
    if (label == 24) s += Filler(2);
  }
  return s + Filler(3) + ":c16\nQ\nQUIT\n";
}

std::string StraightScript() {
  std::string s;
  for (int i = 0; i < 200; ++i) s += "0\n";
  return s + "Q\nQUIT\n";
}

// Lines the loop executes in one run of the script, counted once through the trace hook.
int64_t LinesPerRun(BenchRun& run) {
  int64_t lines = 0;
  run.rt.trace = [&lines](const rt::RuntimeState&, uint32_t) { ++lines; };
  run.RunScript();
  run.rt.trace = nullptr;
  return lines;
}

void LoopLines(benchmark::State& state, const std::string& script) {
  BenchRun run(script);
  const int64_t lines = LinesPerRun(run);
  for (auto _ : state) {
    benchmark::DoNotOptimize(run.RunScript());
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["lines_per_run"] = static_cast<double>(lines);
}

void BM_LoopBranchHeavy(benchmark::State& state) { LoopLines(state, BranchHeavyScript()); }
BENCHMARK(BM_LoopBranchHeavy);

void BM_LoopStraightNoOps(benchmark::State& state) { LoopLines(state, StraightScript()); }
BENCHMARK(BM_LoopStraightNoOps);

}  // namespace
}  // namespace bench
