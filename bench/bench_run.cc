#include "bench/bench_run.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "pc/cp437.h"
#include "runtime/core/interpreter.h"
#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"

namespace bench {

BenchRun::BenchRun(std::string_view script, pc::MachineConfig config)
    : TestRuntime(rt::InstallFullModuleSet, script, std::move(config)) {
  // The environment copy is made once; the loop's first-time steps would make another on
  // every run of the script.
  if (rt.services.startup_hook != nullptr) rt.services.startup_hook(rt);
  rt.services.startup_hook = nullptr;
}

void BenchRun::Type(uint16_t key, int count) {
  for (int i = 0; i < count; ++i) {
    last_key_at_ = std::max(last_key_at_, host.now) + 1;
    host.KeyAt(last_key_at_, key);
  }
}

}  // namespace bench
