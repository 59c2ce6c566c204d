// A run of the runtime for the in-process benchmarks: a ManualHost (virtual clock), a
// machine, the full module set (that of studymenu), start-up done. Like the unit tests'
// TestRuntime, but without GoogleTest, and with the environment copy taken once, so that a
// script can be run through the loop again and again without using up DOS memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/testing/manual_host.h"
#include "runtime/core/runtime_state.h"

namespace bench {

struct BenchRun {
  pc::testing::ManualHost host;
  std::unique_ptr<pc::Machine> machine;
  std::vector<uint8_t> image;
  rt::ProgramAssembly program;
  rt::RuntimeState rt;

  // `script` is script source text (UTF-8, code page 437 characters as they look). Throws
  // std::invalid_argument when it does not build.
  explicit BenchRun(std::string_view script = "QUIT\n", pc::MachineConfig config = {});

  // Puts `utf8` as the expanded line, as the loop does before it dispatches, and calls the
  // handler of its letter.
  void Run(std::string_view utf8);
  // Runs the script through the loop from its first line; returns the exit code.
  int RunScript();
  // Queues `key` `count` times, one a microsecond after the other, behind the keys already
  // queued.
  void Type(uint16_t key, int count = 1);

 private:
  int64_t last_key_at_ = 0;
};

// Code page 437 bytes of a UTF-8 text written with the glyphs (α, ■, ═ ...). Throws
// std::invalid_argument for a character that code page 437 lacks.
std::string Cp437(std::string_view utf8);

// Key codes the benchmarks type.
inline constexpr uint16_t kKeyUp = 0x4800;
inline constexpr uint16_t kKeyDown = 0x5000;
inline constexpr uint16_t kKeyEsc = 0x011B;

}  // namespace bench
