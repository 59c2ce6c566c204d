// DOS memory blocks: the chain DOS starts with and functions 48h, 49h and 4Ah on it.
#include <gtest/gtest.h>

#include "pc/dos_memory.h"
#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"

namespace pc {
namespace {

using testing::MakeTestMachine;
using testing::ManualHost;

struct Block {
  char type;
  uint16_t owner, size;
};

// Reads the bytes straight from memory, one paragraph below the block, so the checks do not lean
// on the chain walk they are testing.
Block McbOf(const Machine& m, uint16_t segment) {
  const uint32_t p = Machine::Linear(static_cast<uint16_t>(segment - 1), 0);
  return {static_cast<char>(m.Read8(p)), m.Read16(p + 1), m.Read16(p + 3)};
}

class DosMemory : public ::testing::Test {
 protected:
  // The program's block shrunk to 100h paragraphs, as the runtime does at start.
  void SetUp() override { ASSERT_FALSE(Resize(psp, 0x100).carry); }

  Regs Allocate(uint16_t paragraphs) {
    Regs r = testing::Ax(0x4800);
    r.bx = paragraphs;
    return testing::Dos(*m, r);
  }
  Regs Free(uint16_t segment) {
    Regs r = testing::Ax(0x4900);
    r.es = segment;
    return testing::Dos(*m, r);
  }
  Regs Resize(uint16_t segment, uint16_t paragraphs) {
    Regs r = testing::Ax(0x4A00);
    r.es = segment;
    r.bx = paragraphs;
    return testing::Dos(*m, r);
  }
  // No block can have FFFFh paragraphs here, so the call fails and BX brings back the largest free
  // size.
  uint16_t Largest() { return Allocate(0xFFFF).bx; }

  // The order of these members matters: the machine is made with the host, and the PSP is read
  // from the machine.
  ManualHost host;
  std::unique_ptr<Machine> m = MakeTestMachine(host);
  const uint16_t psp = m->PspSegment();
  const uint16_t top = 640 * 64;
};

TEST(DosMemoryStart, EnvironmentThenProgramTakingTheRest) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  const uint16_t psp = m->PspSegment();
  const uint16_t env = m->Read16(Machine::Linear(psp, 0x2C));
  EXPECT_EQ(env, kFirstMcbSegment + 1);  // DOS keeps the first 24 KiB
  const Block e = McbOf(*m, env);
  EXPECT_EQ(e.type, 'M');
  EXPECT_EQ(e.owner, psp);
  // The environment ends at the program's control block, which stands one paragraph before the
  // PSP.
  EXPECT_EQ(env + e.size + 1, psp);
  const Block p = McbOf(*m, psp);
  EXPECT_EQ(p.type, 'Z');
  EXPECT_EQ(p.owner, psp);
  EXPECT_EQ(psp + p.size, 640 * 64);
  const Regs r = testing::Dos(*m, Regs{.ax = 0x4800, .bx = 1});
  EXPECT_TRUE(r.carry);  // all of it is the program's
  EXPECT_EQ(r.ax, 8);
  // With no free block in the chain, the largest size is 0.
  EXPECT_EQ(r.bx, 0);
}

TEST_F(DosMemory, ShrinkingLeavesOneFreeBlockBehind) {
  const Block p = McbOf(*m, psp);
  EXPECT_EQ(p.type, 'M');
  EXPECT_EQ(p.size, 0x100);
  // The new control block lies at psp + 100h, right behind the shrunk block, so its memory starts
  // one paragraph later.
  const Block rest = McbOf(*m, static_cast<uint16_t>(psp + 0x101));
  EXPECT_EQ(rest.type, 'Z');
  EXPECT_EQ(rest.owner, 0);
  EXPECT_EQ(Largest(), top - psp - 0x101);
}

TEST_F(DosMemory, AllocatesFirstFitAndOwnsBlocksByThePsp) {
  const uint16_t a = Allocate(0x10).ax;
  const uint16_t b = Allocate(0x20).ax;
  const uint16_t c = Allocate(0x10).ax;
  EXPECT_EQ(a, psp + 0x101);
  EXPECT_EQ(b, a + 0x11);
  EXPECT_EQ(c, b + 0x21);
  EXPECT_EQ(McbOf(*m, b).owner, psp);
  ASSERT_FALSE(Free(b).carry);
  // Taking 8 paragraphs from the hole of 20h puts a control block at b + 8, so the rest starts at
  // b + 9 with 20h - 8 - 1 = 17h.
  EXPECT_EQ(Allocate(0x08).ax, b);         // the first hole that fits
  EXPECT_EQ(Allocate(0x18).ax, c + 0x11);  // too big for the 17h left of the hole
  EXPECT_EQ(Allocate(0x17).ax, b + 0x09);  // exactly the rest of the hole
}

TEST_F(DosMemory, FreeingMergesWithBothNeighbours) {
  const uint16_t a = Allocate(0x10).ax;
  const uint16_t b = Allocate(0x10).ax;
  const uint16_t c = Allocate(0x10).ax;
  Allocate(0x10);  // keeps the three away from the free rest
  Free(a);
  Free(c);
  // Freed last, the middle block has a free neighbour on each side, and this one call must join
  // all three.
  Free(b);
  const Block merged = McbOf(*m, a);
  EXPECT_EQ(merged.owner, 0);
  // The two swallowed control blocks add a paragraph each: 32h in all.
  EXPECT_EQ(merged.size, 3 * 0x10 + 2);
  EXPECT_EQ(Allocate(0x32).ax, a);  // one block again, wholly usable
}

TEST_F(DosMemory, ResizeGrowsIntoFreeSpaceAndReportsTheMostPossible) {
  const uint16_t a = Allocate(0x10).ax;
  const uint16_t b = Allocate(0x10).ax;
  Allocate(0x10);
  Free(b);
  EXPECT_FALSE(Resize(a, 0x21).carry);  // a, the control block of b, and b
  EXPECT_EQ(McbOf(*m, a).size, 0x21);
  const Regs r = Resize(a, 0x22);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 8);
  // The size reported is the whole the block could reach, its own 10h included, not just what
  // could be added.
  EXPECT_EQ(r.bx, 0x21);
  EXPECT_FALSE(Resize(a, 0x05).carry);
  EXPECT_EQ(McbOf(*m, a).size, 0x05);
  // Of the 21h paragraphs, 5 stay and one becomes the control block at a + 5, which leaves 1Bh
  // from a + 6 on.
  EXPECT_EQ(McbOf(*m, static_cast<uint16_t>(a + 6)).size, 0x1B);  // freed again
}

TEST_F(DosMemory, RunningOutIsRealAndRecoverable) {
  const uint16_t free_at_first = Largest();
  std::vector<uint16_t> taken;
  for (;;) {
    const Regs r = Allocate(0x1000);
    if (r.carry) {
      EXPECT_EQ(r.ax, 8);
      EXPECT_LT(r.bx, 0x1000);
      break;
    }
    taken.push_back(r.ax);
  }
  EXPECT_EQ(taken.size(), free_at_first / 0x1001u);  // each block with its control block
  const uint16_t rest = Largest();
  // Taking exactly the largest size leaves no remainder to split off, so even one paragraph more
  // must fail.
  EXPECT_FALSE(Allocate(rest).carry);
  EXPECT_TRUE(Allocate(1).carry);
  for (uint16_t s : taken) Free(s);
  // The freed blocks lie side by side and merge: n of them give n * 1001h - 1 paragraphs, so eight
  // are enough to pass 8000h.
  EXPECT_GE(Largest(), 0x8000);
}

TEST_F(DosMemory, BadSegmentsAreRefused) {
  const uint16_t a = Allocate(0x10).ax;
  // In turn: inside a block, below the first control block, inside the free rest, and above
  // conventional memory.
  for (uint16_t wrong : {uint16_t(a + 1), uint16_t(0x0001), uint16_t(0x9FFF), uint16_t(0xF000)}) {
    const Regs f = Free(wrong);
    EXPECT_TRUE(f.carry);
    EXPECT_EQ(f.ax, 9);
    EXPECT_EQ(Resize(wrong, 1).ax, 9);
  }
}

TEST_F(DosMemory, ABrokenChainGivesError7AndNoCrash) {
  const uint16_t a = Allocate(0x10).ax;
  const uint16_t b = Allocate(0x10).ax;
  m->Write8(Machine::Linear(static_cast<uint16_t>(b - 1), 0), 'X');  // a overran its block
  // Each call reads the whole chain before it looks for its segment, so freeing or resizing `a`
  // fails too, although its own control block is intact.
  for (const Regs& r : {Allocate(1), Free(a), Resize(a, 2)}) {
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 7);
  }
  // The type is put right again so that the size alone breaks the chain in the next check.
  m->Write8(Machine::Linear(static_cast<uint16_t>(b - 1), 0), 'M');
  m->Write16(Machine::Linear(static_cast<uint16_t>(b - 1), 3), 0xFFFF);  // past the top
  EXPECT_EQ(Allocate(1).ax, 7);
}

TEST(DosMemoryArena, SmallMemoryRunsOutSooner) {
  ManualHost host;
  MachineConfig config;
  config.memory_kb = 64;
  auto m = MakeTestMachine(host, std::move(config));
  const uint16_t psp = m->PspSegment();
  EXPECT_EQ(psp + McbOf(*m, psp).size, 64 * 64);
  const Arena arena{kFirstMcbSegment, 64 * 64};
  // The program owns all the memory at first, so its block must shrink before anything can be
  // allocated.
  ASSERT_EQ(ResizeBlock(*m, arena, psp, 0x100).error, kMcbOk);
  const McbAnswer big = AllocateBlock(*m, arena, 0x900, psp);  // 36 KiB of the 40 past DOS
  EXPECT_EQ(big.error, kNotEnoughMemory);
  // The top is 1000h and the PSP lies above 600h, so less than 8FFh paragraphs are free, short of
  // the 900h asked for.
  EXPECT_EQ(big.value, 64 * 64 - psp - 0x101);
}

}  // namespace
}  // namespace pc
