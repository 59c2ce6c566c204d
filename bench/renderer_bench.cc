// The terminal renderer: what one frame costs in time and in bytes on a pseudo-terminal
// (TERM=xterm-256color, as a person's terminal emulator), for the changes the programs
// make: a menu bar moved by one item, a viewer scrolled by one line, a marquee step, a
// screen where every cell changes, a full repaint, and a frame with no change at all.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/study_screens.h"
#include "hosts/terminal/terminal_renderer.h"
#include "hosts/terminal/terminal_screen.h"
#include "hosts/testing/terminal_pty.h"

namespace bench {
namespace {

using Frames = std::vector<hosts::ScreenSnapshot>;

constexpr int64_t kFrameMicros = 1000000 / 70;
constexpr int kMarqueeFrames = 200;
constexpr int kBandFullAfter = 100;  // steps; the band is 80 columns wide

// Queues a snapshot of the screen at `at`, followed by `key` when it is not 0.
void CaptureAt(BenchRun& run, Frames& frames, int64_t at, uint16_t key = 0) {
  run.host.At(at, [&frames, key](pc::Machine& m) {
    frames.push_back(hosts::TakeSnapshot(m));
    if (key != 0) m.PushKey(key);
  });
}

// The study menu with its bar on item 1, then on item 2.
Frames MenuFrames() {
  BenchRun run;
  for (const char* line : kStudyMenuLines) run.Run(line);
  Frames frames;
  CaptureAt(run, frames, run.host.now + 1, kKeyDown);
  CaptureAt(run, frames, run.host.now + 2, kKeyEsc);
  run.Run(kStudyMenuCommand);
  return frames;
}

// The last page of the 64 KiB text in the full-screen viewer, then one line up.
Frames ViewerFrames() {
  BenchRun run("QUIT\n", WithStudyFile());
  run.Run("=A1,7,15,2");
  Frames frames;
  CaptureAt(run, frames, run.host.now + 1, kKeyUp);
  CaptureAt(run, frames, run.host.now + 2, kKeyEsc);
  run.Run("gB65535,0,STUDY.TXT");
  return frames;
}

// The title marquee across the whole screen, one frame between each two steps, from the
// moment its text fills the band.
Frames MarqueeFrames() {
  BenchRun run;
  run.Run("=A0,15,4");
  Frames frames;
  const int64_t start = run.host.now;
  for (int k = 0; k < kMarqueeFrames; ++k) {
    CaptureAt(run, frames, start + (k + kBandFullAfter) * kFrameMicros + kFrameMicros / 2);
  }
  run.Run("23,0,79,8,\"STUDIES of GOD'S ORVELIN for TODAY  -  BIBLE STUDIES\"");
  if (frames.size() < 3) throw std::runtime_error("the marquee gave too few frames");
  return frames;
}

using hosts::testing::PseudoTerminal;

// The program side of `pty` as a stream, closed when the benchmark ends with it.
struct ProgramSide {
  explicit ProgramSide(PseudoTerminal& pty) : file(pty.OpenProgramSide()) {
    if (file == nullptr) throw std::runtime_error("no pseudo-terminal");
  }
  ~ProgramSide() { std::fclose(file); }
  ProgramSide(const ProgramSide&) = delete;
  ProgramSide& operator=(const ProgramSide&) = delete;
  std::FILE* file;
};

std::unique_ptr<hosts::TerminalScreen> OpenScreen(std::FILE* tty) {
  setenv("TERM", "xterm-256color", 1);
  unsetenv("LINES");
  unsetenv("COLUMNS");
  unsetenv("COLORTERM");
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) throw std::runtime_error("no C.UTF-8");
  std::string error;
  std::unique_ptr<hosts::TerminalScreen> screen =
      hosts::TerminalScreen::Open(tty, hosts::TerminalConfig{}, &error);
  if (!screen) throw std::runtime_error(error);
  return screen;
}

// Frame `n` of a play that goes forth and back through the frames, so that each frame
// differs from the one before by one change (one step, one key) and never by a jump.
size_t PingPong(size_t n, size_t count) {
  if (count < 2) return 0;
  const size_t period = 2 * (count - 1);
  const size_t p = n % period;
  return p < count ? p : period - p;
}

// The write system calls this process has made (the syscw line of /proc/self/io).
double WriteCalls() {
  std::ifstream io("/proc/self/io");
  std::string name;
  double count = 0;
  while (io >> name >> count) {
    if (name == "syscw:") return count;
  }
  return 0;
}

// Presents the frames one after the other; the bytes a frame are all that reached the
// terminal end, counted until quiet after the last, and the writes are the process's
// write calls during the frames (the renderer makes no others).
void Render(benchmark::State& state, const Frames& frames, bool full_repaint = false) {
  PseudoTerminal pty(pc::kScreenRows, pc::kScreenColumns);
  const ProgramSide tty(pty);
  std::unique_ptr<hosts::TerminalScreen> screen = OpenScreen(tty.file);
  screen->Present(frames[0]);
  pty.DiscardUntilQuiet();
  size_t bytes = 0;
  size_t n = 0;
  const double writes_before = WriteCalls();
  for (auto _ : state) {
    if (full_repaint) screen->Resize();
    screen->Present(frames[PingPong(++n, frames.size())]);
    bytes += pty.Discard();
  }
  const double writes = WriteCalls() - writes_before;
  bytes += pty.DiscardUntilQuiet();
  screen.reset();
  const auto iterations = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / iterations;
  state.counters["writes_per_frame"] = writes / iterations;
}

void BM_RenderMenuDown(benchmark::State& state) { Render(state, MenuFrames()); }
BENCHMARK(BM_RenderMenuDown)->UseRealTime();

void BM_RenderViewerLine(benchmark::State& state) { Render(state, ViewerFrames()); }
BENCHMARK(BM_RenderViewerLine)->UseRealTime();

void BM_RenderMarqueeStep(benchmark::State& state) { Render(state, MarqueeFrames()); }
BENCHMARK(BM_RenderMarqueeStep)->UseRealTime();

// The menu screen and the viewer screen in turn: almost every cell changes.
void BM_RenderEveryCellChanged(benchmark::State& state) {
  Render(state, {MenuFrames()[0], ViewerFrames()[0]});
}
BENCHMARK(BM_RenderEveryCellChanged)->UseRealTime();

// The menu screen drawn whole, as after a resize or a stop and continue (the resize's own
// bookkeeping included).
void BM_RenderFullRepaint(benchmark::State& state) { Render(state, {MenuFrames()[0]}, true); }
BENCHMARK(BM_RenderFullRepaint)->UseRealTime();

void BM_RenderUnchanged(benchmark::State& state) { Render(state, {MenuFrames()[0]}); }
BENCHMARK(BM_RenderUnchanged)->UseRealTime();

}  // namespace
}  // namespace bench
