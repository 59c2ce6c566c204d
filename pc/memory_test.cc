// The address space, the interrupt table and the data area a PC starts with.
#include <gtest/gtest.h>

#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"

namespace pc {
namespace {

using testing::Ax;
using testing::Call;
using testing::MakeTestMachine;
using testing::ManualHost;

// Carries the faulting address out of the access, so that a test can compare it.
struct Violation {
  uint32_t address;
};

class ViolationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Throwing leaves the access before the abort in pc/memory.cc is reached, which lets one test
    // provoke several faults in a row.
    host.on_fault = [](const char*, uint32_t address) { throw Violation{address}; };
  }
  // Declared before `m`, which is built on a reference to it: members are destroyed in reverse
  // order, so the host outlives the machine.
  ManualHost host;
  std::unique_ptr<Machine> m = MakeTestMachine(host);
};

TEST_F(ViolationTest, AccessesPastOneMebibyteGoToTheHost) {
  EXPECT_THROW(m->Read8(kMemorySize), Violation);
  // The word's low byte is the last byte of memory and its high byte lies one past it, so a check
  // of the first byte alone would let this through.
  EXPECT_THROW(m->Read16(kMemorySize - 1), Violation);
  EXPECT_THROW(m->Write8(kMemorySize, 0), Violation);
  EXPECT_THROW(m->Write16(kMemorySize - 1, 0), Violation);
  // Ten bytes are left here and eleven are asked for.
  EXPECT_THROW(m->Bytes(kMemorySize - 10, 11), Violation);
  EXPECT_THROW(m->Bytes(0xFFFFFFF0u, 0x20), Violation);  // no wrap-around in the check
  try {
    m->Read8(0x123456);
  } catch (const Violation& v) {
    EXPECT_EQ(v.address, 0x123456u);
  }
}

TEST_F(ViolationTest, TheLastBytesAreReachable) {
  m->Write16(kMemorySize - 2, 0xBEEF);
  EXPECT_EQ(m->Read16(kMemorySize - 2), 0xBEEF);
  EXPECT_EQ(m->Bytes(kMemorySize - 2, 2).size(), 2u);
  // An empty block may start right at the end, the one address past memory that is accepted.
  EXPECT_TRUE(m->Bytes(kMemorySize, 0).empty());
}

TEST(ViolationDeath, TheDefaultHandlerReportsAndAborts) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  // With `on_fault` unset the report falls through to Host::MemoryFault, which prints and returns,
  // and the abort follows. The death test runs this in a child process and matches its error
  // output.
  EXPECT_DEATH(m->Read8(kMemorySize + 5), "outside the machine's memory");
}

TEST(Interrupts, BiosAndDosVectorsPointIntoTheirOwnSegments) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  // Entry n of the interrupt table takes four bytes at n * 4, the offset word and then the segment
  // word. For INT 21h that is 84h, with the segment at 86h.
  const auto segment = [&m](uint8_t n) { return m->Read16(n * 4u + 2); };
  for (uint8_t n : {kIntVideo, kIntMemorySize, kIntKeyboard, kIntCtrlBreak}) {
    EXPECT_EQ(segment(n), kBiosSegment) << int{n};
  }
  for (uint8_t n : {kIntDos, kIntCtrlC, kIntCriticalError, kIntDosIdle}) {
    EXPECT_EQ(segment(n), kDosSegment) << int{n};
  }
  EXPECT_EQ(m->Read16(0x60 * 4), kIretOffset);  // nobody's vector
}

TEST(Interrupts, AVectorWithoutCodeBehindItActsAsIret) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  Regs r = Ax(0x1234);
  r.bx = 0x5678;
  // Carry starts set so that a handler that cleared it would show.
  r.carry = true;
  const Regs after = Call(*m, 0x60, r);
  EXPECT_EQ(after.ax, 0x1234);
  EXPECT_EQ(after.bx, 0x5678);
  EXPECT_TRUE(after.carry);
}

TEST(Interrupts, RegisteredHandlersRunThroughTheTableAndFarCalls) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  const FarPtr a = m->RegisterHandler(0x2000, [](Machine&, Regs& r) { r.ax = 1; });
  const FarPtr b = m->RegisterHandler(0x2000, [](Machine&, Regs& r) { r.ax = 2; });
  // Two handlers registered in one segment must get different addresses, or the far calls below
  // could not tell them apart.
  EXPECT_NE(a, b);
  EXPECT_EQ(FarSegment(a), 0x2000);
  // Offset first, then segment, as the table stores them. Only `b` gets a vector; `a` is reached
  // by its far address alone.
  m->Write16(0x60 * 4, FarOffset(b));
  m->Write16(0x60 * 4 + 2, FarSegment(b));
  EXPECT_EQ(Call(*m, 0x60, Regs{}).ax, 2);
  Regs r;
  m->CallFar(a, r);
  EXPECT_EQ(r.ax, 1);
}

TEST(DataArea, HoldsWhatTheBiosSetUp) {
  struct Case {
    bool mono;
    uint8_t mode;
    uint16_t crt, shape;
  };
  for (const Case c :
       {Case{false, 3, kColourCrtPort, 0x0607}, Case{true, 7, kMonoCrtPort, 0x0B0C}}) {
    ManualHost host;
    MachineConfig config;
    config.mono = c.mono;
    config.memory_kb = 512;
    auto m = MakeTestMachine(host, std::move(config));
    const auto bda = [&m](uint16_t f) { return m->Read16(Machine::Linear(kBiosDataSegment, f)); };
    // The mode is a single byte, and the word read here also picks up the low byte of the column
    // count at 4Ah, so it is masked off.
    EXPECT_EQ(bda(kBdaVideoMode) & 0xFF, c.mode);
    EXPECT_EQ(bda(kBdaColumns), 80);
    EXPECT_EQ(bda(kBdaPageSize), 4096);
    EXPECT_EQ(bda(kBdaPageOffset), 0);
    EXPECT_EQ(bda(kBdaCursorShape), c.shape);
    EXPECT_EQ(bda(kBdaCrtPort), c.crt);
    EXPECT_EQ(bda(kBdaBaseMemoryKb), 512);
    // Head equal to tail means an empty keyboard buffer.
    EXPECT_EQ(bda(kBdaKeyboardHead), kBdaKeyboardBuffer);
    EXPECT_EQ(bda(kBdaKeyboardTail), kBdaKeyboardBuffer);
    EXPECT_EQ(m->screen_segment(), c.mono ? kMonoTextSegment : kColourTextSegment);
    EXPECT_EQ(m->ActivePage()[0], ' ');
    EXPECT_EQ(m->ActivePage()[1], 0x07);
  }
}

TEST(DataArea, MemoryOutsideTheSupportedRangeIsKeptInside) {
  // 16 is raised to 64 and 1000 lowered to 640, and INT 12h answers with the corrected size.
  for (const auto& [asked, got] : {std::pair{16u, 64u}, std::pair{1000u, 640u}}) {
    ManualHost host;
    MachineConfig config;
    config.memory_kb = asked;
    auto m = MakeTestMachine(host, std::move(config));
    EXPECT_EQ(Call(*m, kIntMemorySize, Regs{}).ax, got);
  }
}

}  // namespace
}  // namespace pc
