// The video BIOS, the keyboard buffer, the mouse driver, the memory size, the speaker.
#include <gtest/gtest.h>

#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"

namespace pc {
namespace {

using testing::Ax;
using testing::Call;
using testing::MakeTestMachine;
using testing::ManualHost;

// Issues INT 10h and returns the registers as the service left them, so one call can both set a
// state and read an answer. AH picks the function and AL is its argument; BH, the high byte of
// `bx`, is the page where a function takes one.
Regs Video(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r = Ax(ax);
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  return Call(m, kIntVideo, r);
}

// Members are destroyed in reverse order, so the machine goes before the host it was made with;
// keep `host` declared first.
class Bios : public ::testing::Test {
 protected:
  ManualHost host;
  std::unique_ptr<Machine> m = MakeTestMachine(host);
};

TEST_F(Bios, ReportsModeColumnsAndPage) {
  const Regs r = Video(*m, 0x0F00);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 0);
}

// cursor() reports the active page, still page 0 here, so placing page 3's cursor must not move
// what it returns.
TEST_F(Bios, KeepsACursorForEachPage) {
  Video(*m, 0x0200, 0x0000, 0, 0x0C22);  // page 0: row 12, column 34
  Video(*m, 0x0200, 0x0300, 0, 0x0105);  // page 3
  EXPECT_EQ(Video(*m, 0x0300, 0x0000).dx, 0x0C22);
  EXPECT_EQ(Video(*m, 0x0300, 0x0300).dx, 0x0105);
  EXPECT_EQ(m->cursor().row, 12);
  EXPECT_EQ(m->cursor().column, 34);
}

// CH is the start line and CL the end line: 0x0407 gives 4 and 7. 0x2000 sets bit 5 of the start
// byte, which hides the cursor.
TEST_F(Bios, CursorShapeAndHiding) {
  Video(*m, 0x0100, 0, 0x0407);
  EXPECT_EQ(Video(*m, 0x0300).cx, 0x0407);
  Machine::Cursor c = m->cursor();
  EXPECT_EQ(c.start_line, 4);
  EXPECT_EQ(c.end_line, 7);
  EXPECT_FALSE(c.hidden);
  Video(*m, 0x0100, 0, 0x2000);
  EXPECT_TRUE(m->cursor().hidden);
}

// A page takes 0x100 paragraphs, so page 2 starts 0x200 segments after B800h.
TEST_F(Bios, ActivePageMovesTheScreen) {
  Video(*m, 0x0502);
  EXPECT_EQ(m->active_page(), 2);
  EXPECT_EQ(m->screen_segment(), 0xB800 + 0x200);
  EXPECT_EQ(Video(*m, 0x0F00).bh(), 2);
  Video(*m, 0x0509);  // no ninth page: nothing changes
  EXPECT_EQ(m->active_page(), 2);
}

// 0x0004 is BH 0 with colour 4 in BL; 0x0101 has BH 1, so its BL must leave the border at 4.
TEST_F(Bios, BorderComesFromBlWhenBhIsZero) {
  Video(*m, 0x0B00, 0x0004);
  EXPECT_EQ(m->border(), 4);
  Video(*m, 0x0B00, 0x0101);  // palette, not border
  EXPECT_EQ(m->border(), 4);
}

// With a single page, asking for page 1 is refused: the active page and the segment stay as they
// were.
TEST(BiosMono, HasOnePageAtB000) {
  ManualHost host;
  MachineConfig config;
  config.mono = true;
  auto m = MakeTestMachine(host, std::move(config));
  EXPECT_EQ(Video(*m, 0x0F00).al(), 7);
  Video(*m, 0x0501);
  EXPECT_EQ(m->active_page(), 0);
  EXPECT_EQ(m->screen_segment(), kMonoTextSegment);
}

// 0x83 is mode 3 with bit 7 set. The first mode set wipes the X, the second must leave it.
TEST_F(Bios, ModeSetClearsTheScreenAndHomesTheCursor) {
  m->ActivePage()[0] = 'X';
  Video(*m, 0x0200, 0, 0, 0x0505);
  Video(*m, 0x0003);
  EXPECT_EQ(m->ActivePage()[0], ' ');
  EXPECT_EQ(m->cursor().row, 0);
  m->ActivePage()[0] = 'X';
  Video(*m, 0x0083);  // bit 7: keep the memory
  EXPECT_EQ(m->ActivePage()[0], 'X');
}

// The sixteenth push would bring the tail round to the head, which means empty, so it is refused
// and the fifteen keys before it stay in order.
TEST_F(Bios, KeyboardBufferHoldsFifteenKeysAndDropsTheSixteenth) {
  for (uint16_t k = 1; k <= 15; ++k) EXPECT_TRUE(m->PushKey(k));
  EXPECT_FALSE(m->PushKey(16));
  EXPECT_EQ(m->keys_waiting(), 15);
  for (uint16_t k = 1; k <= 15; ++k) EXPECT_EQ(Call(*m, kIntKeyboard, Ax(0x0000)).ax, k);
  EXPECT_EQ(m->keys_waiting(), 0);
  EXPECT_TRUE(Call(*m, kIntKeyboard, Ax(0x0100)).zero);
}

// Eighty keys pass through 16 slots, so the ring wraps five times. In round 7 the tail is back at
// the first slot while the head is at the fifteenth: -28 + 32 bytes is still 2 keys. Round 0 also
// pushes code 0, which counts as a key like any other.
TEST_F(Bios, KeyboardBufferWrapsAround) {
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(m->PushKey(static_cast<uint16_t>(round)));
    ASSERT_TRUE(m->PushKey(static_cast<uint16_t>(round + 100)));
    EXPECT_EQ(m->keys_waiting(), 2);
    EXPECT_EQ(Call(*m, kIntKeyboard, Ax(0x0000)).ax, round);
    EXPECT_EQ(Call(*m, kIntKeyboard, Ax(0x0000)).ax, round + 100);
  }
}

TEST_F(Bios, PeekLeavesTheKeyAndReadTakesIt) {
  m->PushKey(kKeyEnter);
  Regs r = Call(*m, kIntKeyboard, Ax(0x0100));
  EXPECT_FALSE(r.zero);
  EXPECT_EQ(r.ax, kKeyEnter);
  EXPECT_FALSE(Call(*m, kIntKeyboard, Ax(0x0100)).zero);
  EXPECT_EQ(Call(*m, kIntKeyboard, Ax(0x0000)).ax, kKeyEnter);
  EXPECT_TRUE(Call(*m, kIntKeyboard, Ax(0x0100)).zero);
  EXPECT_EQ(Call(*m, kIntKeyboard, Ax(0x0200)).al(), 0);
}

// 0x1234 lies outside the buffer, so both pointers are taken as the buffer's start and Enter is
// lost. The next push stores the repaired head with the new tail, which is why the read finds Esc.
TEST_F(Bios, ScribbledBufferPointersReadAsEmpty) {
  m->PushKey(kKeyEnter);
  m->Write16(Machine::Linear(kBiosDataSegment, kBdaKeyboardHead), 0x1234);
  EXPECT_TRUE(Call(*m, kIntKeyboard, Ax(0x0100)).zero);
  EXPECT_TRUE(m->PushKey(kKeyEsc));  // and the buffer works again
  EXPECT_EQ(Call(*m, kIntKeyboard, Ax(0x0000)).ax, kKeyEsc);
}

// The reset must undo the earlier move and the held button: the pointer returns to the middle of a
// 640 by 200 area. BX 2 is the number of buttons.
TEST_F(Bios, MouseResetCentresThePointer) {
  m->MouseMove(100, 50);
  m->MouseButton(true);
  const Regs r = Call(*m, kIntMouse, Ax(0));
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  const Regs s = Call(*m, kIntMouse, Ax(3));
  EXPECT_EQ(s.bx, 0);
  EXPECT_EQ(s.cx, 320);
  EXPECT_EQ(s.dx, 100);
}

TEST_F(Bios, MouseMovesAreRelativeAndClamped) {
  // The steps add up from the starting centre, 320,100: the first gives 330,80, the second is held
  // at 639,199 and the third at 0,0.
  struct Step {
    int dx, dy;
    uint16_t x, y;
  };
  for (const Step s :
       {Step{10, -20, 330, 80}, Step{1000, 1000, 639, 199}, Step{-5000, -5000, 0, 0}}) {
    m->MouseMove(s.dx, s.dy);
    const Regs r = Call(*m, kIntMouse, Ax(3));
    EXPECT_EQ(r.cx, s.x);
    EXPECT_EQ(r.dx, s.y);
  }
  m->MouseButton(true);
  EXPECT_EQ(Call(*m, kIntMouse, Ax(3)).bx, 1);
}

// The coordinates are taken as signed: 0xFFFF is -1 and is held at 0, not at the bottom edge,
// while 700 is held at 639.
TEST_F(Bios, MouseFunctionFourPlacesThePointerInsideTheScreen) {
  Regs r = Ax(4);
  r.cx = 700;
  r.dx = 0xFFFF;  // -1
  Call(*m, kIntMouse, r);
  const Regs s = Call(*m, kIntMouse, Ax(3));
  EXPECT_EQ(s.cx, 639);
  EXPECT_EQ(s.dx, 0);
}

// Each reading takes one notch: the pointer at the top edge for up, the bottom for down,
// x where it was; notches wait in order, and a reset drops those not yet read.
TEST_F(Bios, WheelNotchesQueueOnePerReading) {
  m->MouseMove(100, -15);  // x 420, y 85
  m->MouseWheel(-1);
  m->MouseWheel(2);
  m->MouseWheel(-1);
  // Negative notches are up (y 0), positive ones down (y 199); the 2 counts as two notches and so
  // takes two readings.
  const uint16_t expected_y[] = {0, 199, 199, 0};
  for (const uint16_t y : expected_y) {
    const Regs r = Call(*m, kIntMouse, Ax(3));
    EXPECT_EQ(r.cx, 420);
    EXPECT_EQ(r.dx, y);
    Regs back = Ax(4);  // as a program that turns movement into keys puts it back
    back.cx = r.cx;
    // Back to mid-screen, so that a 0 or 199 in the next reading can only come from a notch.
    back.dx = 100;
    Call(*m, kIntMouse, back);
  }
  EXPECT_EQ(Call(*m, kIntMouse, Ax(3)).dx, 100);  // the queue is empty
  m->MouseWheel(1000);
  int down = 0;
  // 100 readings are far more than the queue holds, so the count shows its limit and not the
  // length of the loop.
  for (int i = 0; i < 100; ++i) {
    const Regs r = Call(*m, kIntMouse, Ax(3));
    if (r.dx == 199) ++down;
    Regs back = Ax(4);
    back.cx = r.cx;
    back.dx = 100;
    Call(*m, kIntMouse, back);
  }
  EXPECT_EQ(down, 32);  // the queue holds 32 notches; more are dropped
  // The reset also centres the pointer at y 100; a notch left in the queue would make the reading
  // 0.
  m->MouseWheel(-3);
  Call(*m, kIntMouse, Ax(0));
  EXPECT_EQ(Call(*m, kIntMouse, Ax(3)).dx, 100);
}

// Changes of the button given together are read one at a time, in order, each by one
// reading at least, so that a quick click's press is seen; a change to the state the button
// already has is none. Beyond 32 waiting changes, the newest press and release are dropped
// in pairs: the button still ends as it was left. A reset drops what waits.
TEST_F(Bios, ButtonChangesWaitUntilTheProgramHasReadTheButtons) {
  auto left = [this] { return Call(*m, kIntMouse, Ax(3)).bx & 1; };
  m->MouseButton(true);
  m->MouseButton(true);
  m->MouseButton(false);
  m->MouseButton(true);
  m->MouseButton(false);
  for (const int expected : {1, 0, 1, 0, 0}) EXPECT_EQ(left(), expected);

  for (int i = 0; i < 50; ++i) {
    m->MouseButton(true);
    m->MouseButton(false);
  }
  int presses = 0, last = 0;
  for (int i = 0; i < 100; ++i) {
    const int now = left();
    presses += now > last ? 1 : 0;
    last = now;
  }
  EXPECT_EQ(presses, 16);
  EXPECT_EQ(last, 0);

  m->MouseButton(true);
  m->MouseButton(false);
  m->MouseButton(true);
  Call(*m, kIntMouse, Ax(0));
  EXPECT_EQ(left(), 0);
  EXPECT_EQ(left(), 0);
}

// The user's own pointer: each change is read where the pointer was when it came, and the
// pointer then goes on to where the user has it now. A wheel notch is read in BH, the
// pointer left where it is.
TEST(BiosUsersPointer, PressesAreReadWhereTheyWereMadeAndTheWheelInBh) {
  ManualHost host;
  MachineConfig config;
  config.pointer = PointerKind::kUsers;
  auto m = MakeTestMachine(host, std::move(config));
  EXPECT_TRUE(m->users_pointer());
  Call(*m, kIntMouse, Ax(0));
  m->MousePlace(40, 96);
  m->MouseButton(true);
  m->MousePlace(200, 120);
  m->MouseButton(false);
  m->MousePlace(700, -3);  // clamped to the screen
  struct Reading {
    uint16_t bx, cx, dx;
  };
  for (const Reading expected : {Reading{1, 40, 96}, Reading{0, 200, 120}, Reading{0, 639, 0}}) {
    const Regs r = Call(*m, kIntMouse, Ax(3));
    EXPECT_EQ(r.bx, expected.bx);
    EXPECT_EQ(r.cx, expected.cx);
    EXPECT_EQ(r.dx, expected.dx);
  }
  m->MouseWheel(-1);
  m->MouseWheel(1);
  for (const int bh : {0xFF, 0x01, 0x00}) {
    const Regs r = Call(*m, kIntMouse, Ax(3));
    EXPECT_EQ(r.bh(), bh);
    EXPECT_EQ(r.dx, 0);
  }
  ManualHost other;
  EXPECT_FALSE(MakeTestMachine(other)->users_pointer());  // the PC's own pointer by default
}

TEST(BiosNoMouse, ResetAnswersZero) {
  ManualHost host;
  MachineConfig config;
  config.mouse = false;
  auto m = MakeTestMachine(host, std::move(config));
  EXPECT_FALSE(m->mouse_present());
  EXPECT_EQ(Call(*m, kIntMouse, Ax(0)).ax, 0);
}

// A click is counted for each change of the speaker's data bit: flipping it and putting it back
// makes two, and the third write leaves that bit alone.
TEST_F(Bios, MemorySizeAndSpeakerClicks) {
  EXPECT_EQ(Call(*m, kIntMemorySize, Regs{}).ax, 640);
  const uint8_t v = m->In(kSpeakerPort);
  m->Out(kSpeakerPort, v ^ kSpeakerData);
  m->Out(kSpeakerPort, v);
  m->Out(kSpeakerPort, v | 0x01);  // another bit: no click
  EXPECT_EQ(m->speaker_clicks(), 2u);
}

}  // namespace
}  // namespace pc
