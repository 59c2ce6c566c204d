// What the fuzz targets share: the input split into sections, the full module set, a
// machine on the hand-driven host, and the one way a target reports a broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/testing/manual_host.h"
#include "runtime/core/run.h"
#include "runtime/core/runtime_state.h"

namespace fuzz {

using Bytes = std::span<const uint8_t>;

// Sections of an input are separated by these four bytes, which no script line, key
// timeline or environment of the project's own carries.
inline constexpr uint8_t kSeparator[] = {'\n', '=', '=', '\n'};

// The first `count` - 1 sections up to each separator, the last one the rest; sections
// missing from the input are empty.
std::vector<Bytes> SplitSections(Bytes input, size_t count);

// The conventional memory sizes an input can ask for, small ones first.
inline constexpr unsigned kMemorySizesKb[] = {96, 64, 72, 80, 128, 256, 384, 640};
unsigned MemoryKbFor(uint8_t choice);

// A runtime of the full module set (studymenu's, scriptrt's) on a ManualHost, its image made of
// `lines` (stored lines, each ended by NUL) behind the marker, exactly as long as that so that a
// read past it is caught. The start-up has not run.
struct FuzzRuntime {
  pc::testing::ManualHost host;
  size_t image_size = 0;
  std::unique_ptr<uint8_t[]> image;
  rt::ProgramAssembly program;
  rt::ProgramRun run;
  pc::Machine* const machine;  // the run's
  rt::RuntimeState& rt;        // the run's

  FuzzRuntime(Bytes lines, pc::MachineConfig config);
  // Puts `line` (cut at 255 bytes) as the expanded line and dispatches it as the loop does.
  void RunLine(std::string_view line);
};

// The image bytes of a script: the marker, then `lines` (rt::ImageOfStoredLines), in an
// allocation exactly as long, so that a read past its end is caught.
std::unique_ptr<uint8_t[]> MakeImage(Bytes lines, size_t& size);

// The full module set joined to `image`.
rt::ProgramAssembly FullProgram(Bytes image);

// Prints `what` (a broken promise of the code under test) and aborts, which the fuzzer
// reports as a finding with the input that led to it.
[[noreturn]] void Fail(const std::string& what);

// The largest free DOS block, in paragraphs.
uint16_t LargestFreeBlock(pc::Machine& m);

// False when DOS finds its chain of memory control blocks broken.
bool ArenaIntact(pc::Machine& m);

}  // namespace fuzz
