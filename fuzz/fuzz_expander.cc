// The full line expander on arbitrary stored lines, command tails and environment blocks.
// Input sections (fuzz_support.h): options (memory size, result code, depth of the current
// directory), the stored line, the command tail as DOS leaves it at PSP:81h, the
// environment block at PSP:2Ch (strings, then the word 1 and the program's path, or
// anything at all). The start-up builds the parameter list and the hook copies the
// environment, both from those bytes; then the line is expanded twice. The expanded line
// must stay inside its 255 characters, NUL-terminated and cleared behind its end, come out
// the same both times, and DOS's memory chain must be whole afterwards. The image holds
// exactly the one line, so a read past it is caught by the address sanitizer.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pc/testing/memory_drive.h"
#include "runtime/core/interpreter.h"

namespace {

using fuzz::Bytes;

constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspTailCount = 0x80;
constexpr uint16_t kPspTail = 0x81;
constexpr size_t kMaxTail = 127;
constexpr size_t kMaxEnvironment = 30000;  // DOS keeps an environment within 32 KiB

uint8_t At(Bytes bytes, size_t i) { return i < bytes.size() ? bytes[i] : 0; }

// Current directories from the root down to one deeper than DOS's 64-byte answer holds.
std::vector<std::string> Directory(uint8_t depth) {
  std::vector<std::string> cwd;
  for (int i = 0; i < depth % 12; ++i) cwd.push_back("DIR" + std::to_string(i) + "XYZ");
  return cwd;
}

pc::MachineConfig Config(Bytes options, size_t environment_size) {
  pc::MachineConfig config;
  config.memory_kb = fuzz::MemoryKbFor(At(options, 0));
  config.mono = (At(options, 3) & 1) != 0;
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  drive->cwd = Directory(At(options, 2));
  config.drive = std::move(drive);
  config.program_path = "C:\\STUDY\\MENU.EXE";
  // A placeholder entry makes DOS's block large enough for the bytes put there instead.
  config.environment = {"X=" + std::string(environment_size, 'x')};
  return config;
}

void PutTail(pc::Machine& m, uint16_t psp, Bytes tail) {
  tail = tail.first(std::min(tail.size(), kMaxTail));
  const uint32_t base = pc::Machine::Linear(psp, 0);
  m.Write8(base + kPspTailCount, static_cast<uint8_t>(tail.size()));
  auto cells = m.Bytes(base + kPspTail, kMaxTail);
  std::fill(cells.begin(), cells.end(), uint8_t{0});
  std::copy(tail.begin(), tail.end(), cells.begin());
}

void PutEnvironment(pc::Machine& m, uint16_t psp, Bytes environment) {
  const uint16_t segment = m.Read16(pc::Machine::Linear(psp, kPspEnvironment));
  const auto block =
      m.Bytes(pc::Machine::Linear(segment, 0), static_cast<uint32_t>(environment.size() + 2));
  std::fill(block.begin(), block.end(), uint8_t{0});
  std::copy(environment.begin(), environment.end(), block.begin());
}

void CheckLine(const rt::RuntimeState& rt) {
  const auto nul = std::find(rt.line.begin(), rt.line.end(), 0);
  if (nul - rt.line.begin() > rt::kLineBufferSize - 1) fuzz::Fail("expanded line too long");
  if (std::any_of(nul, rt.line.end(), [](uint8_t c) { return c != 0; })) {
    fuzz::Fail("bytes left behind the expanded line's end");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<Bytes> s = fuzz::SplitSections({data, size}, 4);
  const Bytes options = s[0];
  const Bytes stored =
      s[1].first(static_cast<size_t>(std::find(s[1].begin(), s[1].end(), 0) - s[1].begin()));
  const Bytes environment = s[3].first(std::min(s[3].size(), kMaxEnvironment));
  std::vector<uint8_t> lines(stored.begin(), stored.end());
  lines.push_back(0);
  fuzz::FuzzRuntime run(lines, Config(options, environment.size()));
  pc::Machine& m = *run.machine;
  rt::RuntimeState& rt = run.rt;
  PutTail(m, m.PspSegment(), s[2]);
  PutEnvironment(m, m.PspSegment(), environment);
  rt::StartUp(rt);
  rt.services.startup_hook(rt);
  rt.var('A') = At(options, 1);
  rt.current_line = rt.services.script_start;
  rt.services.line_expander(rt);
  CheckLine(rt);
  const auto first = rt.line;
  rt.services.line_expander(rt);
  if (rt.line != first) fuzz::Fail("the same line expanded differently");
  if (!fuzz::ArenaIntact(m)) fuzz::Fail("DOS's memory chain is broken");
  return 0;
}
