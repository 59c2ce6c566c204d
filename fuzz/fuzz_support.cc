#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/testing/memory_drive.h"
#include "runtime/core/platform.h"
#include "runtime/core/modules.h"

namespace fuzz {

std::vector<Bytes> SplitSections(Bytes input, size_t count) {
  std::vector<Bytes> sections;
  const Bytes separator(kSeparator);
  while (sections.size() + 1 < count) {
    const auto at = std::search(input.begin(), input.end(), separator.begin(), separator.end());
    const size_t length = static_cast<size_t>(at - input.begin());
    sections.push_back(input.first(length));
    input = at == input.end() ? Bytes{} : input.subspan(length + separator.size());
  }
  sections.push_back(input);
  return sections;
}

unsigned MemoryKbFor(uint8_t choice) { return kMemorySizesKb[choice % std::size(kMemorySizesKb)]; }

std::unique_ptr<uint8_t[]> MakeImage(Bytes lines, size_t& size) {
  size = rt::kScriptMarkerSize + lines.size();
  auto image = std::make_unique<uint8_t[]>(size);
  std::memcpy(image.get(), rt::kScriptMarker, rt::kScriptMarkerSize);
  if (!lines.empty()) std::memcpy(image.get() + rt::kScriptMarkerSize, lines.data(), lines.size());
  return image;
}

FuzzRuntime::FuzzRuntime(Bytes lines, pc::MachineConfig config) {
  machine = pc::testing::MakeTestMachine(host, std::move(config));
  size_t size = 0;
  image = MakeImage(lines, size);
  rt::InstallFullModuleSet(program);
  rt::AttachScript(program, {image.get(), size});
  rt::InitRuntimeState(rt, program, *machine);
}

void FuzzRuntime::RunLine(std::string_view line) {
  rt.line.fill(0);
  std::copy_n(line.begin(), std::min<size_t>(line.size(), rt::kLineBufferSize - 1),
              rt.line.begin());
  rt.arg_cursor = 1;
  rt.command_letter = rt.line[0];
  rt.text_mode = 0;
  rt.recolour_mode = 0;
  const size_t slot = static_cast<size_t>(rt.line[0] - rt::kFirstCommandLetter);
  if (rt.line[0] < rt::kFirstCommandLetter || slot >= rt.commands.slots.size()) return;
  if (rt.commands.slots[slot] != nullptr) rt.commands.slots[slot](rt);
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

uint16_t LargestFreeBlock(pc::Machine& m) {
  const rt::platform::Allocation a = rt::platform::Allocate(m, 0xFFFF);
  if (a.ok) {
    rt::platform::Free(m, a.segment);
    return 0xFFFF;
  }
  return a.largest;
}

bool ArenaIntact(pc::Machine& m) {
  constexpr uint16_t kArenaTrashed = 7;
  pc::Regs r;
  r.ax = 0x4800;
  r.bx = 0xFFFF;
  m.Int(pc::kIntDos, r);
  if (!r.carry) rt::platform::Free(m, r.ax);
  return !(r.carry && r.ax == kArenaTrashed);
}

}  // namespace fuzz
