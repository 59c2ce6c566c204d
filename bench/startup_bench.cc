// Start-up in-process: the emulated PC's power-on (memory, BIOS, mouse driver, DOS, the
// program's PSP and environment), and the runtime's start-up on it, as every program run
// begins before its first line.
#include <benchmark/benchmark.h>

#include <memory>

#include "pc/machine.h"
#include "pc/testing/manual_host.h"
#include "programs/diskintro/diskintro_program.h"
#include "runtime/core/interpreter.h"
#include "runtime/core/run.h"

namespace bench {
namespace {

pc::MachineConfig DiskintroConfig() {
  pc::MachineConfig config;
  config.program_path = "C:\\DISKINTRO";
  config.environment = {"PATH=/usr/bin:/bin", "HOME=/home/user", "TERM=xterm-256color",
                        "LANG=C.UTF-8"};
  return config;
}

void BM_MachinePowerOn(benchmark::State& state) {
  pc::testing::ManualHost host;
  for (auto _ : state) {
    std::unique_ptr<pc::Machine> m = pc::testing::MakeTestMachine(host, DiskintroConfig());
    benchmark::DoNotOptimize(m.get());
  }
}
BENCHMARK(BM_MachinePowerOn);

// Power-on, then the runtime's state and start-up for the diskintro module set.
void BM_MachineAndRuntimeStartUp(benchmark::State& state) {
  pc::testing::ManualHost host;
  const rt::ProgramAssembly program = AssembleDiskintro();
  for (auto _ : state) {
    rt::ProgramRun run(program, pc::testing::TestMachineConfig(DiskintroConfig()), host);
    rt::StartUp(run.state());
    benchmark::DoNotOptimize(run.state().psp_segment);
  }
}
BENCHMARK(BM_MachineAndRuntimeStartUp);

}  // namespace
}  // namespace bench
