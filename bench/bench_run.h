// A run of the runtime for the in-process benchmarks: the unit tests' TestRuntime with the
// full module set (that of studymenu), and the environment copy taken once, so that a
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
#include "runtime/testing/test_runtime.h"

namespace bench {

// The test runtime with the full module set, the environment copy made once.
struct BenchRun : rt::testing::TestRuntime {
  // `script` is script source text (UTF-8, code page 437 characters as they look). Throws
  // std::invalid_argument when it does not build.
  explicit BenchRun(std::string_view script = "QUIT\n", pc::MachineConfig config = {});

  // Queues `key` `count` times, one a microsecond after the other, behind the keys already
  // queued.
  void Type(uint16_t key, int count = 1);

 private:
  int64_t last_key_at_ = 0;
};

using rt::testing::Cp437;

// Key codes the benchmarks type.
using pc::kKeyDown;
using pc::kKeyEsc;
using pc::kKeyUp;

}  // namespace bench
