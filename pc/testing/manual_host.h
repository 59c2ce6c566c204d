// A host for unit tests: time moves only when the program waits, input is queued by the
// test at chosen moments, and DOS standard output can be captured.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "pc/machine.h"

namespace pc::testing {

// Thrown when the program waits for input that will never come.
struct Stuck {};

class ManualHost : public Host {
 public:
  int64_t now = 0;  // microseconds
  bool redirect_stdout = false;
  std::string stdout_bytes;  // what DOS wrote when redirected
  int beeps = 0;
  int waits = 0;  // calls of Wait
  int busy = 0;   // calls of Busy

  // Input that arrives at `time_us`.
  void KeyAt(int64_t time_us, uint16_t code);
  void At(int64_t time_us, std::function<void(Machine&)> event);

  int64_t NowMicros() override { return now; }
  // Moves `now` to the earlier of `deadline` and the next queued event, delivering every
  // event due. Throws Stuck for a wait on input with nothing queued, or one that would go
  // past one virtual hour.
  void Wait(Machine& m, int64_t deadline) override;
  // Calls `on_fault` when set (a test's own report, which may throw), else reports as
  // every host does.
  void MemoryFault(Machine& m, const char* what, uint32_t address) override;
  std::function<void(const char* what, uint32_t address)> on_fault;
  void Busy(Machine&) override { ++busy; }
  // Each look at the keyboard is counted and runs `on_look` (input that came meanwhile).
  void TakeInput(Machine& m) override {
    ++looks;
    if (on_look) on_look(m);
  }
  int looks = 0;
  std::function<void(Machine&)> on_look;
  bool StdoutRedirected() const override { return redirect_stdout; }
  void WriteStdout(uint8_t byte) override { stdout_bytes.push_back(static_cast<char>(byte)); }
  void Beep() override { ++beeps; }

 private:
  std::multimap<int64_t, std::function<void(Machine&)>> events_;
};

// The configuration of a test machine: a memory drive unless `config.drive` is set, and
// the clock at 10:00:00 on the configured date (1994-03-05 by default) unless
// `config.start_time_us` sets another time of day.
MachineConfig TestMachineConfig(MachineConfig config = {});
// A machine of that configuration.
std::unique_ptr<Machine> MakeTestMachine(ManualHost& host, MachineConfig config = {});

}  // namespace pc::testing
