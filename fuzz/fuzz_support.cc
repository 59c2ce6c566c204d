/*
 * Sets up what a fuzz target runs on and checks afterwards. A FuzzRuntime turns stored lines into
 * an image, joins that to the module set and starts a run, whose state RunLine then drives one
 * line at a time. LargestFreeBlock and ArenaIntact probe DOS memory by asking for more than it can
 * normally give, and free whatever they do get.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pc/testing/memory_drive.h"
#include "runtime/core/interpreter.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/core/script_source.h"

namespace fuzz {

std::vector<Bytes> SplitSections(Bytes input, size_t count) {
  // The sections are views into the caller's bytes, not copies. With count 3, "a\n==\nb" gives
  // "a", "b" and an empty section.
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
  const std::vector<uint8_t> built = rt::ImageOfStoredLines(lines);
  size = built.size();
  auto image = std::make_unique<uint8_t[]>(size);
  std::copy(built.begin(), built.end(), image.get());
  return image;
}

rt::ProgramAssembly FullProgram(Bytes image) {
  rt::ProgramAssembly program;
  rt::InstallFullModuleSet(program);
  rt::AttachScript(program, image);
  return program;
}

// Members initialise in declaration order: image_size must come before image, or its default of 0
// would overwrite the size MakeImage stores.
FuzzRuntime::FuzzRuntime(Bytes lines, pc::MachineConfig config)
    : image(MakeImage(lines, image_size)),
      program(FullProgram({image.get(), image_size})),
      run(program, pc::testing::TestMachineConfig(std::move(config)), host),
      machine(&run.machine()),
      rt(run.state()) {}

void FuzzRuntime::RunLine(std::string_view line) {
  rt::SetExpandedLine(rt, {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
  rt::DispatchLine(rt);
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
  // Carry with another error, such as too little memory, is the expected answer and counts as
  // intact.
  return !(r.carry && r.ax == kArenaTrashed);
}

}  // namespace fuzz
