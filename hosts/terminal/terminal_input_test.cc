#include "hosts/terminal/terminal_input.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "hosts/terminal/terminal_keys.h"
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

// The user's own pointer: every report whose cell differs places it, from the first on.
TEST(MouseTrackerTest, TheUsersPointerIsPlacedAtTheReportedCell) {
  MouseTracker tracker(true);
  std::deque<InputEvent> events;
  tracker.Report(40, 12, true, false, events);
  tracker.Report(40, 12, false, true, events);
  tracker.Report(2, 4, false, false, events, 1);
  const std::deque<InputEvent> expected = {PlaceEvent(320, 96), ButtonEvent(true),
                                           ButtonEvent(false), PlaceEvent(16, 32), WheelEvent(1)};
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

// A press and a release that arrived together are handed over at once; the program still
// reads the button down, where the press was, before it reads it up.
TEST_F(DeliverEventsTest, APressAndReleaseTogetherAreBothRead) {
  pc::Regs reset;
  machine->Int(0x33, reset);
  std::deque<InputEvent> queue = {KeyEvent(0x1E61), MoveEvent(16, 8), ButtonEvent(true),
                                  ButtonEvent(false), KeyEvent(0x3062)};
  EXPECT_TRUE(DeliverEvents(queue, *machine));
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(DeliverEvents(queue, *machine));
  pc::Regs r = Mouse();
  EXPECT_EQ(r.bx & 1, 1);
  EXPECT_EQ(r.cx, 336);
  EXPECT_EQ(r.dx, 108);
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
  std::deque<InputEvent> queue = {ButtonEvent(true), MoveEvent(8, 8), PlaceEvent(8, 8),
                                  KeyEvent(0x011B)};
  EXPECT_TRUE(DeliverEvents(queue, *m));
  EXPECT_TRUE(queue.empty());
  pc::Regs key;
  m->Int(0x16, key);
  EXPECT_EQ(key.ax, 0x011B);
}

}  // namespace
}  // namespace hosts

namespace hosts {
namespace {

class KeyDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadTerminalCaps("xterm-256color", caps, error)) << error;
    decoder = std::make_unique<KeyDecoder>(caps);
  }
  std::deque<InputEvent> Decode(const std::string& bytes, bool flush = true) {
    std::deque<InputEvent> out;
    decoder->Feed(bytes, out);
    if (flush) decoder->Flush(out);
    return out;
  }
  TerminalCaps caps;
  std::unique_ptr<KeyDecoder> decoder;
};

// terminfo's strings and the usual xterm forms, in both cursor-key modes, with modifiers.
TEST_F(KeyDecoderTest, KeyStringsByLongestMatch) {
  struct Case {
    const char* bytes;
    uint16_t key;
  };
  constexpr Case kCases[] = {
      {"\033[A", 0x4800},   {"\033OA", 0x4800},    {"\033[1;5D", 0x7300}, {"\033[1;2C", 0x4D00},
      {"\033[5~", 0x4900},  {"\033[6;5~", 0x7600}, {"\033[3~", 0x5300},   {"\033OP", 0x3B00},
      {"\033[15~", 0x3F00}, {"\033[24~", 0x8600},  {"\033[1;2P", 0x5400}, {"\033[15;5~", 0x6200},
      {"\033[Z", 0x0F00},   {"\033OH", 0x4700},    {"\033[4~", 0x4F00},   {"\033[[A", 0x3B00},
      {"\x7f", 0x0E08},     {"\r", 0x1C0D},        {"\xc3\xa9", 0x0082},  {"\xe2\x96\x91", 0x00B0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Decode(c.bytes), (std::deque<InputEvent>{KeyEvent(c.key)}))
        << ::testing::PrintToString(std::string(c.bytes));
  }
}

// Every key string of each terminal entry, whole, is its key (the first of equal strings
// in the entry's order); cut short, it waits for the rest.
TEST(KeyDecoderTables, EveryKeyStringOfCommonTerminalsWholeAndCutShort) {
  for (const char* name : {"xterm-256color", "screen-256color", "tmux-256color", "linux", "vt220",
                           "rxvt-unicode", "putty", "konsole"}) {
    SCOPED_TRACE(name);
    TerminalCaps caps;
    std::string error;
    if (!LoadTerminalCaps(name, caps, error)) continue;  // an entry this system lacks
    for (const KeyString& key : caps.keys) {
      if (key.bytes.empty() || key.bytes[0] != '\033') continue;
      SCOPED_TRACE(::testing::PrintToString(key.bytes));
      const auto first = std::ranges::find(caps.keys, key.bytes, &KeyString::bytes);
      std::deque<InputEvent> expected;
      if (const auto bios = BiosKeyForTerminalKey(first->key)) expected.push_back(KeyEvent(*bios));
      KeyDecoder whole(caps);
      std::deque<InputEvent> out;
      whole.Feed(key.bytes, out);
      whole.Flush(out);
      EXPECT_EQ(out, expected);
      for (size_t n = 1; n < key.bytes.size(); ++n) {
        // Esc [ [ is a whole control sequence ('[' ends one): the linux console's F1 to F5
        // split after it are not waited for (left as it is).
        if (key.bytes.compare(0, n, "\033[[") == 0) continue;
        KeyDecoder cut(caps);
        std::deque<InputEvent> none;
        cut.Feed(key.bytes.substr(0, n), none);
        EXPECT_TRUE(none.empty() && cut.waiting()) << n;
      }
    }
  }
}

// A sequence split across reads waits for its rest; a lone Esc is Esc once the delay has
// passed; Esc and a letter are two keys; an unknown control sequence is dropped whole.
TEST_F(KeyDecoderTest, PartialSequencesWaitAndUnknownOnesAreDropped) {
  EXPECT_TRUE(Decode("\033[", false).empty());
  EXPECT_TRUE(decoder->waiting());
  EXPECT_EQ(Decode("1;5A", false), (std::deque<InputEvent>{KeyEvent(0x8D00)}));
  EXPECT_FALSE(decoder->waiting());
  EXPECT_TRUE(Decode("\033", false).empty());
  EXPECT_EQ(Decode("", true), (std::deque<InputEvent>{KeyEvent(0x011B)}));
  EXPECT_EQ(Decode("\033x"), (std::deque<InputEvent>{KeyEvent(0x011B), KeyEvent(0x2D78)}));
  EXPECT_EQ(Decode("\033[99;7~y"), (std::deque<InputEvent>{KeyEvent(0x1579)}));
  EXPECT_TRUE(Decode("\xe2\x96", false).empty());
  EXPECT_EQ(Decode("\x88", false), (std::deque<InputEvent>{KeyEvent(0x00DB)}));
  EXPECT_TRUE(Decode("\xff\x80").empty());  // not UTF-8: nothing
}

// Beyond ASCII in a UTF-8 terminal: the code page 437 character with scan code 0; one that
// code page 437 lacks is dropped. A late answer to the character-set question (the cursor
// at column 3 or 4) is no key.
TEST_F(KeyDecoderTest, CharactersBeyondAsciiAndALateProbeAnswer) {
  EXPECT_EQ(Decode("\xc3\xbc\xc2\xa3"),
            (std::deque<InputEvent>{KeyEvent(0x0081), KeyEvent(0x009C)}));
  EXPECT_TRUE(Decode("\xe2\x82\xac\xe4\xb8\xad").empty());  // the euro sign, a CJK character
  EXPECT_EQ(Decode("\033[1;3R\033[24;4Ra"), (std::deque<InputEvent>{KeyEvent(0x1E61)}));
  // Overlong forms of 'A' and of Esc are no characters; nor are a surrogate and a number
  // past Unicode's end.
  EXPECT_EQ(Decode("\xe0\x81\x81\xf0\x80\x81\x81\xe0\x80\x9b\xed\xa0\x80\xf4\x90\x80\x80"
                   "b"),
            (std::deque<InputEvent>{KeyEvent(0x3062)}));
}

// A terminal of a single-byte set: each byte from 80h up is the character the screen found
// for it (ISO 8859-1's here), none where it found none.
TEST_F(KeyDecoderTest, ASingleByteTerminalTypesItsCharacters) {
  caps.typed_upper.assign(128, 0);
  caps.typed_upper[0xE9 - 0x80] = U'\u00E9';
  caps.typed_upper[0xA3 - 0x80] = U'\u00A3';
  caps.typed_upper[0xA4 - 0x80] = U'\u00A4';  // the currency sign: not in code page 437
  decoder = std::make_unique<KeyDecoder>(caps);
  EXPECT_EQ(Decode("\xe9\xa3\xa4\x9b\xc3"),
            (std::deque<InputEvent>{KeyEvent(0x0082), KeyEvent(0x009C)}));
}

TEST_F(KeyDecoderTest, MouseReportsInBothEncodingsWithTheWheel) {
  // SGR 1006: the pointer's first cell, a move, the left button down and up, the wheel.
  EXPECT_TRUE(Decode("\033[<35;41;13M").empty());
  EXPECT_EQ(Decode("\033[<35;43;14M"), (std::deque<InputEvent>{MoveEvent(16, 8)}));
  EXPECT_EQ(Decode("\033[<0;43;14M\033[<0;43;14m"),
            (std::deque<InputEvent>{ButtonEvent(true), ButtonEvent(false)}));
  EXPECT_EQ(Decode("\033[<64;43;14M\033[<65;43;14M"),
            (std::deque<InputEvent>{WheelEvent(-1), WheelEvent(1)}));
  EXPECT_EQ(Decode("\033[<2;43;14M"), std::deque<InputEvent>{});  // the right button
  // X10: button, column and row plus 32; a release does not name its button.
  EXPECT_EQ(Decode("\033[M\x20\x2c\x2f"),
            (std::deque<InputEvent>{MoveEvent(-248, 8), ButtonEvent(true)}));
  EXPECT_EQ(Decode("\033[M\x23\x2c\x2f"), (std::deque<InputEvent>{ButtonEvent(false)}));
  EXPECT_EQ(Decode("\033[M\x61\x2c\x2f"), (std::deque<InputEvent>{WheelEvent(1)}));
  // A report cut short waits; a broken one is dropped without typing its bytes.
  EXPECT_TRUE(Decode("\033[<0;1", false).empty());
  EXPECT_EQ(Decode(";1M", false),
            (std::deque<InputEvent>{MoveEvent(-88, -112), ButtonEvent(true)}));
  EXPECT_TRUE(Decode("\033[<0;x;1M").empty());
}

}  // namespace
}  // namespace hosts
