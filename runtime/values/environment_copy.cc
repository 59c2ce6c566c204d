#include "runtime/values/environment_copy.h"

#include <algorithm>
#include <optional>

#include "runtime/core/core.h"
#include "runtime/core/platform.h"

namespace rt {
namespace {

constexpr uint16_t kPathFollows = 1;  // the word behind the strings

uint16_t OriginalEnvironment(const RuntimeState& rt) {
  return rt.pc->Read16(pc::Machine::Linear(rt.psp_segment, pc::kPspEnvironment));
}

// `length` bytes of emulated memory from segment:0, cut at the end of the 1 MiB.
std::span<const uint8_t> MemoryFrom(const RuntimeState& rt, uint16_t segment, uint32_t length) {
  const uint32_t start = pc::Machine::Linear(segment, 0);
  return rt.pc->Bytes(start, std::min(length, pc::kMemorySize - start));
}

// The block for the copy. DOS refusing EnvSize reports its largest block L; the copy then
// takes L - 1 paragraphs. Fewer than two paragraphs free would leave a copy of nothing, whose
// closing empty entry would lie outside its block, so then there is no copy at all.
std::optional<uint16_t> AllocateCopy(RuntimeState& rt) {
  const uint16_t wanted = static_cast<uint16_t>(rt.env_size / 16);
  if (wanted == 0) return std::nullopt;
  auto block = platform::Allocate(*rt.pc, wanted);
  if (block.ok) return block.segment;
  const uint16_t paragraphs = std::min<uint16_t>(block.largest, wanted);
  if (paragraphs < 2) return std::nullopt;
  rt.env_size = static_cast<uint16_t>((paragraphs - 1) * 16);
  block = platform::Allocate(*rt.pc, static_cast<uint16_t>(paragraphs - 1));
  if (!block.ok) return std::nullopt;
  return block.segment;
}

// Where the word behind the environment strings lies: behind the first empty string.
std::optional<size_t> EndOfStrings(std::span<const uint8_t> block) {
  if (!block.empty() && block[0] == 0) return 1;  // no strings at all
  for (size_t i = 0; i + 1 < block.size(); ++i) {
    if (block[i] == 0 && block[i + 1] == 0) return i + 2;
  }
  return std::nullopt;
}

bool NameMatches(std::span<const uint8_t> entry, std::span<const uint8_t> name) {
  if (entry.size() <= name.size() || entry[name.size()] != '=') return false;
  return std::equal(name.begin(), name.end(), entry.begin(),
                    [](uint8_t n, uint8_t e) { return UpperCase(n) == e; });
}

}  // namespace

void CopyEnvironment(RuntimeState& rt) {
  const auto segment = AllocateCopy(rt);
  if (!segment) {
    rt.env_segment = 0;
    rt.env_size = 0;
    return;
  }
  const auto copy = rt.pc->Bytes(pc::Machine::Linear(*segment, 0), rt.env_size);
  std::fill(copy.begin(), copy.end(), uint8_t{0});
  if (const uint16_t source = OriginalEnvironment(rt); source != 0) {
    const auto original = MemoryFrom(rt, source, rt.env_size);
    std::copy(original.begin(), original.end(), copy.begin());
  }
  copy[copy.size() - 2] = 0;
  copy[copy.size() - 1] = 0;
  rt.env_segment = *segment;
}

std::span<const uint8_t> EnvironmentValue(const RuntimeState& rt, std::span<const uint8_t> name) {
  if (rt.env_segment == 0) return {};
  const auto block = MemoryFrom(rt, rt.env_segment, rt.env_size);
  size_t pos = 0;
  while (pos < block.size() && block[pos] != 0) {
    const auto entry = UpToNul(block.subspan(pos));
    if (NameMatches(entry, name)) return entry.subspan(name.size() + 1);
    pos += entry.size() + 1;
  }
  return {};
}

std::span<const uint8_t> ProgramPath(const RuntimeState& rt) {
  const uint16_t segment = OriginalEnvironment(rt);
  if (segment == 0) return {};
  const auto block = MemoryFrom(rt, segment, pc::kMaxEnvironmentBytes);
  const auto word = EndOfStrings(block);
  if (!word || *word + 2 > block.size()) return {};
  if ((block[*word] | (block[*word + 1] << 8)) != kPathFollows) return {};
  return UpToNul(block.subspan(*word + 2));
}

}  // namespace rt
