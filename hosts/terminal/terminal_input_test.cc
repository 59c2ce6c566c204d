#include "hosts/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include "pc/testing/manual_host.h"

namespace hosts {
namespace {

TEST(MouseTrackerTest, ReportsBecomeRelativeMovesAndButtonChanges) {
  MouseTracker tracker;
  std::deque<InputEvent> events;
  tracker.Report(40, 12, false, false, events);  // where the pointer starts: no move
  tracker.Report(42, 11, false, false, events);
  tracker.Report(42, 11, true, false, events);
  tracker.Report(43, 11, true, false, events);  // dragging: still one press
  tracker.Report(43, 11, false, true, events);
  tracker.Report(43, 11, false, true, events);  // a second release changes nothing
  tracker.Report(43, 11, true, true, events);   // a click in one report
  const std::deque<InputEvent> expected = {MoveEvent(16, -8), ButtonEvent(true),
                                           MoveEvent(8, 0),   ButtonEvent(false),
                                           ButtonEvent(true), ButtonEvent(false)};
  EXPECT_EQ(events, expected);
}

class DeliverEventsTest : public ::testing::Test {
 protected:
  pc::Regs Mouse() {
    pc::Regs r;
    r.ax = 3;
    machine->Int(0x33, r);
    return r;
  }
  pc::testing::ManualHost host;
  std::unique_ptr<pc::Machine> machine = pc::testing::MakeTestMachine(host);
};

// A press and a release that arrived together reach the program in two waits, so that
// its poll between them sees the button down.
TEST_F(DeliverEventsTest, OneButtonChangePerWait) {
  pc::Regs reset;
  machine->Int(0x33, reset);
  std::deque<InputEvent> queue = {KeyEvent(0x1E61), MoveEvent(16, 8), ButtonEvent(true),
                                  ButtonEvent(false), KeyEvent(0x3062)};
  bool button_given = false;
  EXPECT_TRUE(DeliverEvents(queue, *machine, button_given));
  EXPECT_EQ(queue.size(), 2u);
  pc::Regs r = Mouse();
  EXPECT_EQ(r.bx & 1, 1);
  EXPECT_EQ(r.cx, 336);
  EXPECT_EQ(r.dx, 108);
  EXPECT_FALSE(DeliverEvents(queue, *machine, button_given));  // same wait: held back

  button_given = false;
  EXPECT_TRUE(DeliverEvents(queue, *machine, button_given));
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(Mouse().bx & 1, 0);
  for (const int expected : {0x1E61, 0x3062}) {
    pc::Regs key;
    key.set_ah(0x00);
    machine->Int(0x16, key);
    EXPECT_EQ(key.ax, expected);
  }
}

TEST_F(DeliverEventsTest, WithoutAMouseDriverOnlyKeysArrive) {
  pc::testing::ManualHost quiet;
  pc::MachineConfig config;
  config.mouse = false;
  const std::unique_ptr<pc::Machine> m = pc::testing::MakeTestMachine(quiet, std::move(config));
  std::deque<InputEvent> queue = {ButtonEvent(true), MoveEvent(8, 8), KeyEvent(0x011B)};
  bool button_given = false;
  EXPECT_TRUE(DeliverEvents(queue, *m, button_given));
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(button_given);
  pc::Regs key;
  m->Int(0x16, key);
  EXPECT_EQ(key.ax, 0x011B);
}

}  // namespace
}  // namespace hosts
