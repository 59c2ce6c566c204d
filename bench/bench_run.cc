#include "bench/bench_run.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "pc/cp437.h"
#include "runtime/core/interpreter.h"
#include "runtime/modules.h"
#include "tools/script_source.h"

namespace bench {

std::string Cp437(std::string_view utf8) {
  const std::string text(utf8);
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const std::optional<char32_t> c = pc::DecodeUtf8(text, pos);
    const std::optional<uint8_t> b = c ? pc::UnicodeToCp437(*c) : std::nullopt;
    if (!b) throw std::invalid_argument("a benchmark text has a character outside code page 437");
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

BenchRun::BenchRun(std::string_view script, pc::MachineConfig config) {
  machine = pc::testing::MakeTestMachine(host, std::move(config));
  std::string error;
  if (!rt::BuildScriptImage(std::string(script), "bench.script", image, error)) {
    throw std::invalid_argument(error);
  }
  rt::InstallFullModuleSet(program);
  rt::AttachScript(program, image);
  rt::InitRuntimeState(rt, program, *machine);
  rt::StartUp(rt);
  // The environment copy is made once; the loop's first-time steps would make another on
  // every run of the script.
  if (rt.services.startup_hook != nullptr) rt.services.startup_hook(rt);
  rt.services.startup_hook = nullptr;
}

void BenchRun::Run(std::string_view utf8) {
  const std::string bytes = Cp437(utf8);
  rt.line.fill(0);
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), rt::kLineBufferSize - 1),
              rt.line.begin());
  rt.arg_cursor = 1;
  rt.command_letter = rt.line[0];
  rt.text_mode = 0;
  rt.recolour_mode = 0;
  const size_t slot = static_cast<size_t>(rt.line[0] - rt::kFirstCommandLetter);
  if (rt.line[0] < rt::kFirstCommandLetter || slot >= rt.commands.slots.size()) return;
  if (rt::Handler h = rt.commands.slots[slot]) h(rt);
}

int BenchRun::RunScript() {
  try {
    rt::RunLoop(rt);
  } catch (const pc::ProgramEnded& end) {
    return end.code;
  }
}

void BenchRun::Type(uint16_t key, int count) {
  for (int i = 0; i < count; ++i) {
    last_key_at_ = std::max(last_key_at_, host.now) + 1;
    host.KeyAt(last_key_at_, key);
  }
}

}  // namespace bench
