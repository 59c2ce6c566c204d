// WaitForKey and the pause command.
#include <gtest/gtest.h>

#include "pc/testing/calls.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;
constexpr int64_t kSecond = 1'000'000;

// Calls through the service table, so the tests exercise whichever key routine the installed
// modules put there.
KeyResult Wait(TestRuntime& t) { return t.rt.services.key_input(t.rt); }

// A key already in the buffer is taken before any waiting, so the clock stays at 0. 'G' receives
// the scan code, the high byte of 0x1E61.
TEST(WaitForKey, KeyTypedAheadComesAtOnceEvenWithATimeout) {
  TestRuntime t;
  t.rt.key_timeout = 5;
  t.machine->PushKey(0x1E61);
  const KeyResult k = Wait(t);
  EXPECT_EQ(k.code, 0x1E61);
  EXPECT_FALSE(k.timed_out);
  EXPECT_EQ(t.host.now, 0);
  EXPECT_EQ(t.rt.var('G'), 0x1E);
  EXPECT_EQ(t.rt.key_from_mouse, 0);
}

TEST(WaitForKey, TimesOutAfterTheSeconds) {
  TestRuntime t;
  t.rt.key_timeout = 1;
  const KeyResult k = Wait(t);
  EXPECT_TRUE(k.timed_out);
  EXPECT_EQ(k.code, 0);
  // The tolerance of 60 ms is a little more than one timer tick of about 55 ms, since a wait
  // counted in ticks can be off by one.
  EXPECT_GE(t.host.now, 1 * kSecond - 60'000);
  EXPECT_LE(t.host.now, 1 * kSecond + 60'000);
}

TEST(WaitForKey, WithoutTimeoutItWaitsForTheKey) {
  TestRuntime t;
  t.host.KeyAt(300 * kSecond, pc::kKeyEsc);
  const KeyResult k = Wait(t);
  EXPECT_EQ(k.code, pc::kKeyEsc);
  // 300 seconds are over 5000 ticks, so fewer than 10 waits shows that the routine sleeps until
  // input comes.
  EXPECT_EQ(t.host.now, 300 * kSecond);
  // Waiting for input only: the host is not woken for every tick.
  EXPECT_LT(t.host.waits, 10);
}

// The BIOS tick count starts again from 0 at midnight, one second into this wait. A deadline
// compared without regard to that would be missed or met too soon.
TEST(WaitForKey, TimeoutCarriesAcrossMidnight) {
  pc::MachineConfig c;
  c.start_time_us = (24LL * 3600 - 1) * kSecond;  // 23:59:59
  TestRuntime t(testing::InstallBasicModules, "QUIT\n", std::move(c));
  t.rt.key_timeout = 3;
  const int64_t start = t.host.now;
  EXPECT_TRUE(Wait(t).timed_out);
  EXPECT_GE(t.host.now - start, 3 * kSecond - 60'000);
  EXPECT_LE(t.host.now - start, 3 * kSecond + 60'000);
}

TEST(WaitForKey, HeldButtonGivesOneEnterThenOnlyMovement) {
  TestRuntime t;
  ASSERT_EQ(t.rt.mouse_state, 0x80);
  // Starts from the other value, so the 0x80 expected at the end cannot simply be the initial one.
  t.rt.mouse_state = 0x81;
  t.machine->MouseButton(true);
  KeyResult k = Wait(t);
  EXPECT_EQ(k.code, pc::kKeyEnter);
  EXPECT_NE(t.rt.key_from_mouse, 0);
  t.host.At(kSecond, [](pc::Machine& m) { m.MouseMove(0, 40); });  // still held
  // The button is still down, but its press has been reported already. A second Enter here would
  // make one click confirm two prompts.
  k = Wait(t);
  EXPECT_EQ(k.code, pc::kKeyDown);
  EXPECT_EQ(t.rt.mouse_state, 0x80);
}

TEST(WaitForKey, HorizontalLimitsComeFirstAndThePointerGoesBack) {
  TestRuntime t;
  // Both directions are past their limits at once, and one wait returns one key. Right comes first
  // and resets x alone, so the upward movement is kept for the next wait.
  t.machine->MouseMove(200, -60);  // far right and far up
  EXPECT_EQ(Wait(t).code, pc::kKeyRight);
  EXPECT_EQ(t.rt.mouse_state, 0x81);
  // The pointer is back at x 319, still high: the next reading gives Up.
  EXPECT_EQ(Wait(t).code, pc::kKeyUp);
}

TEST(WaitForKey, DeadBandGivesNothing) {
  TestRuntime t;
  t.rt.key_timeout = 1;
  t.machine->MouseMove(50, 10);  // x 370, y 110: inside both dead bands
  EXPECT_TRUE(Wait(t).timed_out);
}

// The user's own pointer: travel, however far, types nothing and the pointer is never put
// back; a press is Enter and notes its cell; a wheel notch is Up or Down, a key from the
// mouse.
TEST(WaitForKey, TheUsersPointerTypesNoKeyByTravel) {
  pc::MachineConfig c;
  c.pointer = pc::PointerKind::kUsers;
  TestRuntime t(testing::InstallBasicModules, "QUIT\n", std::move(c));
  ASSERT_TRUE(t.rt.users_pointer);
  t.rt.key_timeout = 1;
  // For a pointer that types keys this corner would mean Right and then Up; here it must let the
  // wait time out.
  t.machine->MousePlace(639, 0);
  t.host.At(kSecond / 4, [](pc::Machine& m) { m.MouseMove(-600, 150); });
  t.host.At(kSecond / 2, [](pc::Machine& m) { m.MousePlace(0, 199); });
  EXPECT_TRUE(Wait(t).timed_out);
  t.rt.key_timeout = 0;
  // The first wait ended after about 1 second, so this is still ahead. The five actions happen at
  // one moment, yet the first wait returns at the press: the wheel notches have to be kept for the
  // two waits that follow.
  t.host.At(2 * kSecond, [](pc::Machine& m) {
    // Positions are in pixels and a cell is 8 by 8 of them, so this is column 75, row 3.
    m.MousePlace(75 * 8, 3 * 8);
    m.MouseButton(true);
    m.MouseButton(false);
    m.MouseWheel(1);
    m.MouseWheel(-1);
  });
  EXPECT_EQ(Wait(t).code, pc::kKeyEnter);
  EXPECT_EQ(t.rt.press_row, 3);
  EXPECT_EQ(t.rt.press_column, 75);
  EXPECT_EQ(Wait(t).code, pc::kKeyDown);
  EXPECT_NE(t.rt.key_from_mouse, 0);
  EXPECT_EQ(Wait(t).code, pc::kKeyUp);
  // Function 3 of the mouse interrupt returns the position in cx and dx. It must be unchanged,
  // because this pointer is not moved back.
  const pc::Regs where = pc::testing::Call(*t.machine, pc::kIntMouse, pc::testing::Ax(3));
  EXPECT_EQ(where.cx, 600);  // where the user left it
  EXPECT_EQ(where.dx, 24);
}

TEST(WaitForKey, NoMouseDriverMeansKeyboardOnly) {
  pc::MachineConfig c;
  c.mouse = false;
  TestRuntime t(testing::InstallBasicModules, "QUIT\n", std::move(c));
  EXPECT_EQ(t.rt.mouse_state, 0);
  t.rt.key_timeout = 1;
  t.machine->MouseButton(true);
  EXPECT_TRUE(Wait(t).timed_out);
}

// The answer comes back as a key in upper case: 0x316E becomes 0x314E, scan code kept. 'G' still
// holds 0x2E, the scan code of the C in Ctrl-C, not that of the answer.
TEST(CtrlC, AnsweredNReturns314E) {
  TestRuntime t;
  t.host.redirect_stdout = true;
  t.machine->PushKey(pc::kKeyCtrlC);
  t.host.KeyAt(kSecond, 0x316E);  // n
  EXPECT_EQ(Wait(t).code, 0x314E);
  EXPECT_EQ(t.rt.var('G'), 0x2E);
  EXPECT_EQ(t.Stdout(), "\r\n\aTerminate job (Y/N)?");
}

TEST(CtrlC, AnyOtherKeyAsksAgainAndYEnds) {
  TestRuntime t;
  t.host.redirect_stdout = true;
  t.machine->PushKey(pc::kKeyCtrlC);
  t.host.KeyAt(kSecond, 0x1E61);      // a
  t.host.KeyAt(2 * kSecond, 0x1579);  // y
  // The result variable becomes the exit code when the job is ended, so it is set before the wait.
  t.rt.var('A') = 7;
  try {
    Wait(t);
    FAIL() << "the program should have ended";
  } catch (const pc::ProgramEnded& end) {
    EXPECT_EQ(end.code, 7);
  }
  EXPECT_EQ(t.Stdout(), "\r\n\aTerminate job (Y/N)?\r\n\aTerminate job (Y/N)?");
}

// A count of 0 empties the key buffer without waiting and touches neither result nor time-out. 256
// is reduced to 0 and does the same; the discarded Ctrl-C asks no question, but its scan code 0x2E
// ends up in 'G'. The final "AA" has no number, so it clears the time-out and returns 1, the scan
// code of Esc.
TEST(Pause, DiscardLeavesResultAndTimeout) {
  TestRuntime t;
  t.rt.var('A') = 9;
  t.rt.key_timeout = 4;
  t.Run("AA0");
  EXPECT_EQ(t.rt.var('A'), 9);
  EXPECT_EQ(t.rt.key_timeout, 4);
  for (int i = 0; i < 3; ++i) t.machine->PushKey(0x1E61);
  t.machine->PushKey(pc::kKeyCtrlC);
  t.Run("AA256");  // only the low 8 bits count
  EXPECT_EQ(t.rt.var('G'), 0x2E);
  t.rt.key_timeout = 1;
  t.host.KeyAt(t.host.now + kSecond, pc::kKeyEsc);
  t.Run("AA");  // the buffer is empty: this waits, with no time-out
  EXPECT_EQ(t.rt.key_timeout, 0);
  EXPECT_EQ(t.rt.var('A'), 1);
}

// Sub-letter A returns the scan code, 28 for Enter. B returns the character in upper case, so a
// key without one, such as Up, gives 0, the same as a time-out.
TEST(Pause, Results) {
  struct Case {
    const char* line;
    uint16_t key;  // 0: none
    uint16_t result;
  };
  const Case cases[] = {
      {"AA", pc::kKeyEnter, 28},
      {"AB", 0x1071, 81},  // q gives Q
      {"AB", pc::kKeyUp, 0},
      {"AA2", 0, 0},  // time-out
      {"AB2", 0, 0},
  };
  for (const Case& c : cases) {
    TestRuntime t;
    // A starting value that no case expects, so a result of 0 proves that it was written.
    t.rt.var('A') = 99;
    if (c.key != 0) t.host.KeyAt(kSecond / 2, c.key);
    t.Run(c.line);
    EXPECT_EQ(t.rt.var('A'), c.result) << c.line;
  }
}

// The click counts as Enter, hence 28, and ends the pause at 3 seconds. The time-out keeps the 50
// that was asked for, not the time that was left.
TEST(Pause, ClickEndsALongPause) {
  TestRuntime t;
  t.host.At(3 * kSecond, [](pc::Machine& m) { m.MouseButton(true); });
  t.Run("AA50");
  EXPECT_EQ(t.rt.var('A'), 28);
  EXPECT_EQ(t.rt.key_timeout, 50);
  EXPECT_LT(t.host.now, 4 * kSecond);
}

// "+1" is added to the time-out already set, 2 + 1 = 3, and the wait really lasts that long.
TEST(Pause, RelativeSecondsCountFromTheLastTimeout) {
  TestRuntime t;
  t.rt.key_timeout = 2;
  t.Run("AA+1");
  EXPECT_EQ(t.rt.key_timeout, 3);
  EXPECT_GE(t.host.now, 3 * kSecond - 60'000);
}

}  // namespace
}  // namespace rt
