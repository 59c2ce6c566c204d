// The script checker on large scripts: the time of one check and its peak heap a source
// line (every allocation of this process is counted while a check runs).
//   labels_jumps/N: N labels, each followed by a computed jump ("BAi%?@%")
//   mixed/N: N lines of windows, text, frames, menus, calls and returns in groups of ten
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"
#include "tools/check/script_check.h"

namespace {

std::atomic<size_t> live{0}, peak{0};

void Count(void* p) {
  if (p == nullptr) return;
  const size_t now = live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  Count(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p != nullptr) live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

std::string LabelsAndJumps(int labels) {
  std::string source = "=B\n";
  for (int i = 0; i < labels; ++i) source += ":" + std::to_string(i) + "\nBAi%?@%\n";
  return source + "QUIT\n";
}

std::string Mixed(int lines) {
  std::string source = "=B\n";
  for (int i = 0; i * 10 < lines; ++i) {
    const std::string n = std::to_string(i);
    source += ":s" + n + "\n`11,1,40,10\nNA" + std::to_string(i % 12) + ",2,text " + n + "\nBBt" +
              n + "\n`2\nBAn" + n + "\n:t" + n + "\n5A1,1,20,3,1\nBD\n:n" + n + "\n";
  }
  return source + "QUIT\n";
}

void RunCheck(benchmark::State& state, const std::string& source, size_t lines) {
  std::vector<uint8_t> image;
  std::string error;
  if (!rt::BuildScriptImage(source, "bench.script", image, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  rt::ProgramAssembly program;
  rt::InstallFullModuleSet(program);
  const check::CheckSetting setting{&program, "/nonexistent", "/nonexistent"};
  size_t most = 0;
  for (auto _ : state) {
    const size_t before = live.load();
    peak.store(before);
    benchmark::DoNotOptimize(check::CheckScript(image, setting));
    most = std::max(most, peak.load() - before);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["peak_heap_bytes_a_line"] = static_cast<double>(most) / static_cast<double>(lines);
}

void BM_LabelsAndComputedJumps(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  RunCheck(state, LabelsAndJumps(labels), 2 * static_cast<size_t>(labels) + 2);
}
BENCHMARK(BM_LabelsAndComputedJumps)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Mixed(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  RunCheck(state, Mixed(lines), static_cast<size_t>(lines) + 2);
}
BENCHMARK(BM_Mixed)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
