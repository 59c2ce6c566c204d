// Input and viewing: one pass of the study menu (restore the screen copy, recolour the
// bar, wait for a key, move), and the file viewer's draw of a window from a 64 KiB file.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_run.h"
#include "pc/testing/memory_drive.h"

namespace bench {
namespace {

constexpr int kKeysPerCommand = 64;

// The study menu's window and items, as its script writes them.
constexpr const char* kStudyMenuLines[] = {
    "`114,2,72,10",
    "=A0,3,15,2",
    "5A,,,,2",
    "NA2,2,a Study One        QZ1",
    "NA2,39,g Study Seven      QZ7",
    "NA3,2,b Study Two        QZ2",
    "NA3,39,h Study Eight      QZ8",
    "NA4,2,c Study Three      QZ3",
    "NA4,39,i Study Nine       QZ9",
    "NA5,2,d Study Four       QZ4",
    "NA5,39,j Study Ten        QZA",
    "NA6,2,e Study Five       QZ5",
    "NA6,39,q EXIT to Dos",
    "NA7,2,f Study Six        QZ6",
    "NA7,39,x EXIT to Dos",
};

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
    run.Run("KA2,2,37,6,2,,15,,");
  }
  state.SetItemsProcessed(state.iterations() * (kKeysPerCommand + 1));
}
BENCHMARK(BM_MenuPass);

// 1024 lines of 62 characters and CR LF: 65536 bytes, of which the viewer takes 65535.
std::string SixtyFourKiBText() {
  std::string text;
  for (int line = 1; line <= 1024; ++line) {
    std::string row = "Line " + std::to_string(line) + " of a study text, as long as most lines";
    row.resize(62, '.');
    text += row + "\r\n";
  }
  return text;
}

pc::MachineConfig WithStudyFile() {
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  drive->AddFile("STUDY.TXT", SixtyFourKiBText());
  pc::MachineConfig config;
  config.drive = std::move(drive);
  return config;
}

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
