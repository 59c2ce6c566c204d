// DOS memory: the control-block chain and INT 21h functions 48h, 49h and 4Ah.
#include "pc/dos_memory.h"

#include <algorithm>
#include <vector>

#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr uint8_t kMore = 'M';
constexpr uint8_t kLast = 'Z';
constexpr uint16_t kFree = 0;
constexpr uint32_t kNameOffset = 8;
constexpr uint32_t kNameBytes = 8;

// A copy of one control block, with `at` the segment of the control block itself. Changes to it
// reach the machine only through WriteMcb.
struct Mcb {
  uint16_t at;
  uint8_t type;
  uint16_t owner;
  uint16_t size;
  uint16_t block() const { return static_cast<uint16_t>(at + 1); }
  // Added in 32 bits: a corrupt size such as FFFFh would wrap in 16 bits and look like a block
  // below the top.
  uint32_t end() const { return uint32_t{at} + 1 + size; }
  bool free() const { return owner == kFree; }
};

Mcb ReadMcb(const Machine& m, uint16_t at) {
  const uint32_t p = Machine::Linear(at, 0);
  return Mcb{at, m.Read8(p), m.Read16(p + 1), m.Read16(p + 3)};
}

// Writes the first five bytes only, so the name at offset 8 of an existing control block survives.
void WriteMcb(Machine& m, const Mcb& b) {
  const uint32_t p = Machine::Linear(b.at, 0);
  m.Write8(p, b.type);
  m.Write16(p + 1, b.owner);
  m.Write16(p + 3, b.size);
}

// A control block made where there was none: its reserved bytes and name start empty.
void WriteNewMcb(Machine& m, const Mcb& b) {
  std::fill_n(m.Bytes(Machine::Linear(b.at, 0), 16).begin(), 16, uint8_t{0});
  WriteMcb(m, b);
}

// The whole chain, or false when it is broken: a block that is neither 'M' nor 'Z', or
// one that runs past the top. Every step moves upwards, so the walk ends.
bool ReadChain(const Machine& m, Arena a, std::vector<Mcb>& chain) {
  uint32_t at = a.first;
  for (;;) {
    // Also catches an 'M' block that ends exactly at the top, since the block it announces has no
    // room to exist.
    if (at >= a.top) return false;
    const Mcb b = ReadMcb(m, static_cast<uint16_t>(at));
    if ((b.type != kMore && b.type != kLast) || b.end() > a.top) return false;
    chain.push_back(b);
    if (b.type == kLast) return true;
    at = b.end();
  }
}

// Joins each run of free blocks, in the vector and in memory alike. The first block takes in the
// sizes of the others plus one paragraph per control block swallowed: 10h and 20h become 31h. It
// also takes the last one's type, so a 'Z' is passed on and the chain still ends.
void MergeFreeNeighbours(Machine& m, std::vector<Mcb>& chain) {
  for (size_t i = 0; i < chain.size(); ++i) {
    bool merged = false;
    while (i + 1 < chain.size() && chain[i].free() && chain[i + 1].free()) {
      chain[i].size = static_cast<uint16_t>(chain[i].size + 1 + chain[i + 1].size);
      chain[i].type = chain[i + 1].type;
      chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      merged = true;
    }
    if (merged) WriteMcb(m, chain[i]);
  }
}

uint16_t LargestFree(const std::vector<Mcb>& chain) {
  uint16_t largest = 0;
  for (const Mcb& b : chain) {
    if (b.free()) largest = std::max(largest, b.size);
  }
  return largest;
}

// Cuts `b` to `paragraphs`, the rest becoming a free block behind it; writes both.
void Split(Machine& m, Mcb b, uint16_t paragraphs) {
  // Cutting 20h paragraphs to 8 puts the new control block at b.at + 9 and leaves 17h free. When
  // just one paragraph is left over, it becomes a control block with a free size of 0.
  if (b.size > paragraphs) {
    const auto rest_at = static_cast<uint16_t>(b.at + 1 + paragraphs);
    // The rest must take the type before `b` is set to 'M', or a block at the end would lose the
    // chain's 'Z'.
    WriteNewMcb(m, Mcb{rest_at, b.type, kFree, static_cast<uint16_t>(b.size - paragraphs - 1)});
    b.type = kMore;
    b.size = paragraphs;
  }
  WriteMcb(m, b);
}

// Only the exact start of a block matches; a segment in the middle of one gives -1.
std::ptrdiff_t Find(const std::vector<Mcb>& chain, uint16_t segment) {
  const auto it = std::find_if(chain.begin(), chain.end(),
                               [segment](const Mcb& b) { return b.block() == segment; });
  return it == chain.end() ? -1 : it - chain.begin();
}

void Answer(Regs& r, McbAnswer a) {
  r.carry = a.error != kMcbOk;
  if (a.error == kMcbOk) {
    r.ax = a.value;
    return;
  }
  r.ax = a.error;
  // BX changes for this error only; the others leave the caller's value in place.
  if (a.error == kNotEnoughMemory) r.bx = a.value;
}

Arena ArenaOf(const Machine::Impl& s) { return Arena{kFirstMcbSegment, s.memory_top}; }

void AllocateService(Machine::Impl& s, Regs& r) {
  Answer(r, AllocateBlock(s.m, ArenaOf(s), r.bx, s.psp));
}

void FreeService(Machine::Impl& s, Regs& r) { Answer(r, FreeBlock(s.m, ArenaOf(s), r.es)); }

void ResizeService(Machine::Impl& s, Regs& r) {
  const uint16_t ax = r.ax;
  Answer(r, ResizeBlock(s.m, ArenaOf(s), r.es, r.bx));
  if (!r.carry) r.ax = ax;  // success leaves AX alone
}

constexpr ServiceEntry kMemoryServices[] = {
    {0x48, AllocateService},
    {0x49, FreeService},
    {0x4A, ResizeService},
};

}  // namespace

uint16_t FormatArena(Machine& m, Arena a, uint16_t owner) {
  // One paragraph goes to the control block itself. The top must lie above the first segment, or
  // the size would wrap.
  const Mcb b{a.first, kLast, owner, static_cast<uint16_t>(a.top - a.first - 1)};
  WriteNewMcb(m, b);
  return b.block();
}

McbAnswer AllocateBlock(Machine& m, Arena a, uint16_t paragraphs, uint16_t owner) {
  std::vector<Mcb> chain;
  if (!ReadChain(m, a, chain)) return {kArenaTrashed, 0};
  // Merging first lets a run of small free blocks meet the request, and makes the size reported on
  // failure count such a run as one block.
  MergeFreeNeighbours(m, chain);
  for (Mcb b : chain) {
    if (!b.free() || b.size < paragraphs) continue;
    b.owner = owner;
    Split(m, b, paragraphs);
    return {kMcbOk, b.block()};
  }
  return {kNotEnoughMemory, LargestFree(chain)};
}

McbAnswer FreeBlock(Machine& m, Arena a, uint16_t segment) {
  std::vector<Mcb> chain;
  if (!ReadChain(m, a, chain)) return {kArenaTrashed, 0};
  const std::ptrdiff_t i = Find(chain, segment);
  if (i < 0) return {kInvalidBlock, 0};
  chain[static_cast<size_t>(i)].owner = kFree;
  // Written here because the merge writes only blocks that have grown; a freed block with no free
  // neighbour would otherwise keep its owner in memory.
  WriteMcb(m, chain[static_cast<size_t>(i)]);
  MergeFreeNeighbours(m, chain);
  return {kMcbOk, segment};
}

McbAnswer ResizeBlock(Machine& m, Arena a, uint16_t segment, uint16_t paragraphs) {
  std::vector<Mcb> chain;
  if (!ReadChain(m, a, chain)) return {kArenaTrashed, 0};
  const std::ptrdiff_t found = Find(chain, segment);
  if (found < 0) return {kInvalidBlock, 0};
  auto i = static_cast<size_t>(found);
  Mcb b = chain[i];
  uint32_t room = b.size;
  size_t j = i + 1;
  // Each free block behind adds its size and its control block. The chain was checked against the
  // top, so the sum fits in 16 bits.
  for (; j < chain.size() && chain[j].free(); ++j) room += 1u + chain[j].size;
  // Nothing has been written yet, so a refused call leaves the chain as it was.
  if (paragraphs > room) return {kNotEnoughMemory, static_cast<uint16_t>(room)};
  // The block first takes all the room and is then cut to size, so growing and shrinking share one
  // path, and what a shrunk block gives up joins the free space behind it.
  b.size = static_cast<uint16_t>(room);
  if (j > i + 1) b.type = chain[j - 1].type;
  Split(m, b, paragraphs);
  return {kMcbOk, segment};
}

void NameBlock(Machine& m, uint16_t segment, std::string_view name) {
  const std::span<uint8_t> field =
      m.Bytes(Machine::Linear(static_cast<uint16_t>(segment - 1), 0) + kNameOffset, kNameBytes);
  // Clearing first pads a short name with zeros; a name of 8 characters fills the field and has no
  // terminator.
  std::fill(field.begin(), field.end(), uint8_t{0});
  std::copy_n(name.begin(), std::min<size_t>(name.size(), kNameBytes), field.begin());
}

std::span<const ServiceEntry> DosMemoryServices() { return kMemoryServices; }

}  // namespace pc
