// Waiting without spinning (what an idle waits for), the retrace rhythm, and the clock:
// ticks, time of day and date, across midnight.
#include <gtest/gtest.h>

#include <set>

#include "pc/clock.h"
#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"

namespace pc {
namespace {

using testing::Ax;
using testing::Call;
using testing::MakeTestMachine;
using testing::ManualHost;

constexpr int64_t kSecond = 1'000'000;

// Function 01h sets the zero flag when the buffer is empty. It leaves the key in place, so a later
// function 00h still gets it.
bool KeyWaiting(Machine& m) { return !Call(m, kIntKeyboard, Ax(0x0100)).zero; }

// What the runtime's retrace wait does: read the status port, idle, read again.
void WaitRetrace(Machine& m, uint16_t port = kColourCrtPort + kCrtStatusOffset) {
  while ((m.In(port) & kStatusRetrace) == 0) m.Idle();
}

TEST(Waits, AKeyWaitWithoutTimeCostsOneHostWait) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  host.KeyAt(300 * kSecond, kKeyEsc);
  EXPECT_EQ(Call(*m, kIntKeyboard, Ax(0x0000)).ax, kKeyEsc);
  EXPECT_EQ(host.now, 300 * kSecond);
  // No tick or retrace is watched, so the deadline is open and a single wait goes straight to the
  // key instead of waking at every tick on the way.
  EXPECT_EQ(host.waits, 1);
}

TEST(Waits, KeysTypedAheadAreTakenOneAfterAnotherWithoutWaiting) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  for (uint16_t key : {uint16_t{0x1E61}, uint16_t{0x3062}, uint16_t{0x2E63}}) m->PushKey(key);
  // As a key wait does it: idle, look, take; three times, then the buffer is empty.
  for (uint16_t expected : {uint16_t{0x1E61}, uint16_t{0x3062}, uint16_t{0x2E63}}) {
    // Nothing is queued on the host, so an idle that waited for input alone would throw Stuck
    // rather than return.
    m->Idle();
    ASSERT_TRUE(KeyWaiting(*m));
    EXPECT_EQ(Call(*m, kIntKeyboard, Ax(0x0000)).ax, expected);
  }
  EXPECT_EQ(host.now, 0);
  EXPECT_FALSE(KeyWaiting(*m));
}

TEST(Waits, APollingKeyWaitWithTheMouseAlsoWaitsOnlyForInput) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  host.KeyAt(120 * kSecond, kKeyEnter);
  int passes = 0;
  for (; !KeyWaiting(*m); ++passes) {
    // Function 3 adds the mouse to what is watched. Neither mouse nor keyboard sets a deadline, so
    // the idle lasts until the key.
    Call(*m, kIntMouse, Ax(3));
    Call(*m, kIntDosIdle, Regs{});
  }
  EXPECT_EQ(host.now, 120 * kSecond);
  // Leaves room for one idle that only looks before the one that waits.
  EXPECT_LE(passes, 2);
}

TEST(Waits, WithTimeWatchedTheIdleWakesOncePerTick) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  // This first reading also makes the first idle wait for a tick; the reading inside the loop does
  // so for the next pass.
  uint32_t last = m->TickCount();
  while (host.now < 10 * kSecond) {
    KeyWaiting(*m);
    m->Idle();
    const uint32_t now = m->TickCount();
    ASSERT_EQ(now, last + 1) << "at " << host.now;
    last = now;
  }
  // Ten seconds hold 182.07 ticks, and the loop runs on to the first tick at or after that moment,
  // so the count may be 182 or 183.
  EXPECT_GE(host.waits, 182);  // 10 s at 18.2065 ticks a second
  EXPECT_LE(host.waits, 183);
}

TEST(Waits, InputEndsATickWaitEarly) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  // This moment falls between two ticks, so stopping exactly there shows that the key ended the
  // wait.
  host.KeyAt(kSecond + 1234, kKeyEnter);
  while (!KeyWaiting(*m)) {
    m->TickCount();
    m->Idle();
  }
  EXPECT_EQ(host.now, kSecond + 1234);
}

TEST(Waits, RetraceGivesExactlySeventyStepsASecond) {
  for (const bool mono : {false, true}) {
    ManualHost host;
    MachineConfig config;
    config.mono = mono;
    auto m = MakeTestMachine(host, std::move(config));
    // The status port is 3DAh in colour and 3BAh in monochrome.
    const uint16_t port = (mono ? kMonoCrtPort : kColourCrtPort) + kCrtStatusOffset;
    int steps = 0;
    for (;; ++steps) {
      WaitRetrace(*m, port);
      // Frame 70 begins at exactly one second, so the steps counted are those of frames 0 to 69.
      if (host.now >= kSecond) break;
      // Adding 69 before dividing by 70 rounds up to a whole microsecond: step 1 gives 1000069 /
      // 70 = 14286, where the exact start is 14285.7.
      EXPECT_EQ(host.now, (steps * kSecond + 69) / 70) << "step " << steps;
    }
    EXPECT_EQ(steps, 70) << (mono ? "mono" : "colour");
  }
}

TEST(Waits, EachRetraceIsReportedOnce) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  const uint16_t port = kColourCrtPort + kCrtStatusOffset;
  EXPECT_NE(m->In(port) & kStatusRetrace, 0);
  EXPECT_EQ(m->In(port) & kStatusRetrace, 0);  // the same frame
  host.now = kSecond;                          // many frames later: one retrace to report
  EXPECT_NE(m->In(port) & kStatusRetrace, 0);
  EXPECT_EQ(m->In(port) & kStatusRetrace, 0);
}

TEST(Waits, TheEarliestOfTickAndRetraceEndsTheWait) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  const uint16_t port = kColourCrtPort + kCrtStatusOffset;
  // This read reports the retrace of frame 0. A read that finds the bit set does not watch for the
  // next one, so a second read is needed.
  m->In(port);
  m->In(port);  // clear: waits for frame 1, at 14286 us
  m->TickCount();
  m->Idle();
  // From 10:00:00 the next tick is about 30 ms away, so the retrace comes first.
  EXPECT_EQ(host.now, 14286);
}

TEST(Waits, AnIdleThatWatchedNothingOnlyLooksAtTheInput) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  // Due at time 0, so the host can deliver it without moving the clock.
  host.KeyAt(0, kKeyEnter);
  m->Idle();
  EXPECT_EQ(host.now, 0);
  EXPECT_EQ(host.waits, 1);
  EXPECT_TRUE(KeyWaiting(*m));  // delivered during the look
}

TEST(Waits, InputNotLookedAtYetMakesTheNextIdleOnlyLook) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  m->PushKey(kKeyEnter);  // typed ahead
  m->TickCount();
  // The tick count is watched, yet the pushed key is still unseen, so the idle returns at once
  // instead of sleeping to the tick.
  m->Idle();
  EXPECT_EQ(host.now, 0);
  Regs move = Ax(4);  // the program moves the pointer itself
  move.cx = 600;
  // Function 4 marks the mouse as unseen input just as a movement from the host does.
  Call(*m, kIntMouse, move);
  m->TickCount();
  m->Idle();
  EXPECT_EQ(host.now, 0);
  m->TickCount();  // a look each, then the wait is for the tick again
  m->Idle();
  EXPECT_GT(host.now, 0);
}

TEST(Waits, WaitingForInputThatNeverComesIsStuck) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  // The queue is empty and a key wait has no deadline, so the host throws where a real program
  // would wait on without end.
  EXPECT_THROW(Call(*m, kIntKeyboard, Ax(0x0000)), testing::Stuck);
}

TEST(Clock, TicksAreExactIntegerArithmetic) {
  struct Case {
    int64_t us;
    uint64_t ticks;
  };
  // Counts are rounded down: one second is 18.2 ticks and gives 18, an hour is 65543.4 and gives
  // 65543. A negative time gives 0.
  for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{kSecond, 18}, Case{3600 * kSecond, 65543},
                       Case{36000 * kSecond, 655434}, Case{100LL * 86400 * kSecond, 157304267}}) {
    EXPECT_EQ(TicksIn(c.us), c.ticks) << c.us;
  }
  for (const uint64_t t : {1ull, 17ull, 18ull, 1193182ull, 0x1800B0ull, 157304267ull}) {
    // The conversion back yields the first microsecond at which the count reaches t; one
    // microsecond earlier it must still be t - 1.
    const int64_t us = MicrosForTicks(t);
    EXPECT_EQ(TicksIn(us), t);
    EXPECT_EQ(TicksIn(us - 1), t - 1);
  }
}

TEST(Clock, TheDataAreaTickCountFollowsTheHostClock) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  const uint32_t bda = Machine::Linear(kBiosDataSegment, kBdaTickCount);
  EXPECT_EQ(m->TickCount(), 655434u);  // 10:00:00
  host.now = kSecond;
  Call(*m, 0x60, Regs{});  // any interrupt brings it up to date
  // The count is stored low word first, at 6Ch and 6Eh. 36001 s is the 10:00:00 start plus the
  // second that has passed.
  EXPECT_EQ(m->Read16(bda) | (uint32_t{m->Read16(bda + 2)} << 16), TicksIn(36001 * kSecond));
}

TEST(Clock, TimeOfDayMovesWithTheTicksAndNeverShows24) {
  ManualHost host;
  auto m = MakeTestMachine(host);
  std::set<uint8_t> seen;
  for (host.now = 0; host.now < kSecond; host.now += 1000)
    seen.insert(testing::Dos(*m, 0x2C00).dl());
  // The time of day moves once a tick, so polling every millisecond for a second shows 18 or 19
  // different hundredths, not a hundred.
  EXPECT_GE(seen.size(), 18u);
  EXPECT_LE(seen.size(), 19u);
  const Regs r = testing::Dos(*m, 0x2C00);
  EXPECT_EQ(r.ch(), 10);
  EXPECT_EQ(r.cl(), 0);
  // 1800AFh is the last tick of a day. Counts from 1800B0h up are held at 23:59:59 instead of
  // running into hour 24.
  for (const uint32_t t : {0x1800AFu, 0x1800B0u, 0xFFFFFFFFu}) {
    const DosTime d = TimeOfTicks(t);
    EXPECT_EQ(d.hours, 23);
    EXPECT_EQ(d.minutes, 59);
    EXPECT_EQ(d.seconds, 59);
  }
}

TEST(Clock, MidnightWrapsTheTicksSetsTheFlagAndTurnsTheDate) {
  ManualHost host;
  MachineConfig config;
  config.start_date = {1994, 12, 31};
  config.start_time_us = (86400 - 1) * kSecond;
  auto m = MakeTestMachine(host, std::move(config));
  const uint32_t flag = Machine::Linear(kBiosDataSegment, kBdaMidnightFlag);
  const Regs before = testing::Dos(*m, 0x2C00);
  EXPECT_EQ(before.ch(), 23);
  host.now = 2 * kSecond;
  // One second into the new day is about 18 ticks; without the wrap the count would be above 1.5
  // million.
  EXPECT_LT(m->TickCount(), 40u);
  // The flag has to be checked before function 2Ah is called, because that call clears it.
  EXPECT_EQ(m->Read8(flag), 1);
  const Regs date = testing::Dos(*m, 0x2A00);
  EXPECT_EQ(m->Read8(flag), 0);  // DOS took it
  EXPECT_EQ(date.cx, 1995);
  EXPECT_EQ(date.dh(), 1);
  EXPECT_EQ(date.dl(), 1);
  EXPECT_EQ(date.al(), 0);  // a Sunday
  const Regs after = testing::Dos(*m, 0x2C00);
  EXPECT_EQ(after.ch(), 0);
  EXPECT_EQ(after.dh(), 1);
}

TEST(Clock, TimeOfDayRunsOnAcrossMidnightWithoutAJump) {
  ManualHost host;
  MachineConfig config;
  config.start_time_us = (86400 - 1) * kSecond;
  auto m = MakeTestMachine(host, std::move(config));
  const auto hundredths = [&m] {
    const Regs r = testing::Dos(*m, 0x2C00);
    // The time as hundredths of a second since midnight, 0 to 8639999.
    return ((r.ch() * 60 + r.cl()) * 60 + r.dh()) * 100 + r.dl();
  };
  int last = hundredths();
  for (host.now = 0; host.now < 2 * kSecond; host.now += 5000) {
    const int now = hundredths();
    // Adding a day before the remainder keeps the step positive across midnight: from 8639999 to 0
    // gives 1.
    const int step = (now - last + 8640000) % 8640000;
    // A tick is 5.49 hundredths, which shows as a step of 5 or 6. Polling every 5 ms is far finer
    // than a tick, so no poll can skip one.
    EXPECT_LE(step, 6) << "at " << host.now;
    last = now;
  }
}

TEST(Clock, DatesRollOverMonthsYearsAndLeapDays) {
  struct Case {
    Date start;
    int days;
    Date expected;
  };
  // 1996 is a leap year and 1994 is not, and 30 days from 5 March pass the 31st to reach 4 April.
  const Case cases[] = {
      {{1996, 2, 28}, 1, {1996, 2, 29}}, {{1996, 2, 28}, 2, {1996, 3, 1}},
      {{1994, 2, 28}, 1, {1994, 3, 1}},  {{1999, 12, 31}, 1, {2000, 1, 1}},
      {{1994, 3, 5}, 30, {1994, 4, 4}},
  };
  for (const Case& c : cases) {
    ManualHost host;
    MachineConfig config;
    config.start_date = c.start;
    auto m = MakeTestMachine(host, std::move(config));
    // The clock is set directly, so whole days pass with no call in between and the date has to
    // catch up on several midnights at once. ManualHost's one-hour limit applies only inside Wait.
    host.now = c.days * 86400 * kSecond;
    const Date d = m->CurrentDate();
    EXPECT_EQ(std::tuple(d.year, d.month, d.day),
              std::tuple(c.expected.year, c.expected.month, c.expected.day));
  }
}

}  // namespace
}  // namespace pc
