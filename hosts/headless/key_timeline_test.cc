/*
 * Checks ParseKeyTimeline() from the script to the events it returns: key codes, places in
 * microseconds, mouse and wheel events, dumps, and the message for a wrong token. The key cases go
 * through Keys(), which drops the places and keeps the codes; the tests of order and time read the
 * events directly. Key codes and wrong tokens are kept as tables of script and expected result, so
 * a new case there is one more row.
 */
#include "hosts/headless/key_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hosts {
namespace {

std::vector<uint16_t> Keys(const std::string& script) {
  KeyTimeline timeline;
  std::string error;
  EXPECT_TRUE(ParseKeyTimeline(script, timeline, error)) << script << ": " << error;
  std::vector<uint16_t> keys;
  // Other events are skipped without complaint, so a case that uses Keys() says nothing about
  // stray mouse events or dumps.
  for (const TimelineEvent& e : timeline.events) {
    if (e.action == TimelineAction::kInput && e.input.kind == InputEvent::Kind::kKey) {
      keys.push_back(e.input.key);
    }
  }
  return keys;
}

struct KeyCase {
  const char* script;
  std::vector<uint16_t> keys;
};

TEST(KeyTimeline, TokensBecomeUsKeyboardCodes) {
  // The high byte is the key's scan code and the low byte its character: "a" and "A" share scan
  // code 1E and differ in 61 and 41. Arrow and function keys have character 0; é, ü and █ have
  // scan code 0 and their code page 437 byte.
  const KeyCase cases[] = {
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {"1", {0x0231}},
      {"!", {0x0221}},
      {"g 7", {0x2267, 0x0837}},
      {"\\ |", {0x2B5C, 0x2B7C}},
      {"Enter Esc Tab Backspace Space", {0x1C0D, 0x011B, 0x0F09, 0x0E08, 0x3920}},
      {"Up Down Left Right", {0x4800, 0x5000, 0x4B00, 0x4D00}},
      {"Home End PgUp PgDn Ins Del", {0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
      {"F1 F2 F9 F10", {0x3B00, 0x3C00, 0x4300, 0x4400}},
      {"Ctrl-C enter ESC", {0x2E03, 0x1C0D, 0x011B}},
      {"key:1C0D key:0 KEY:ffff", {0x1C0D, 0x0000, 0xFFFF}},
      {"\"Hi 2\"", {0x2348, 0x1769, 0x3920, 0x0332}},
      {"\"a\\\"b\\\\c\"", {0x1E61, 0x2822, 0x3062, 0x2B5C, 0x2E63}},
      {"\"C:\\DOS\"", {0x2E43, 0x273A, 0x2B5C, 0x2044, 0x184F, 0x1F53}},
      {"\"\"", {}},
      {"\"\\\"\"", {0x2822}},
      {"é \"ü█\"", {0x0082, 0x0081, 0x00DB}},
      {"  a\t\nb  ", {0x1E61, 0x3062}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Keys(c.script), c.keys) << c.script;
}

TEST(KeyTimeline, WaitsPlaceWhatFollows) {
  KeyTimeline t;
  std::string error;
  // Waits add up, two in a row included: 1500000, then 250000 more, then 2000000 + 500 more, as
  // 0.0005 s is 500 microseconds.
  ASSERT_TRUE(ParseKeyTimeline("a wait:1.5s b wait:250ms c wait:2s wait:0.0005s d", t, error));
  ASSERT_EQ(t.events.size(), 4u);
  EXPECT_EQ(t.events[0].at_us, 0);
  EXPECT_EQ(t.events[1].at_us, 1500000);
  EXPECT_EQ(t.events[2].at_us, 1750000);
  EXPECT_EQ(t.events[3].at_us, 3750500);
}

TEST(KeyTimeline, WheelNotches) {
  KeyTimeline t;
  std::string error;
  // The value after the colon ignores case just as the name does.
  ASSERT_TRUE(ParseKeyTimeline("wheel:up WHEEL:Down wait:1s wheel:down", t, error)) << error;
  ASSERT_EQ(t.events.size(), 3u);
  for (const TimelineEvent& e : t.events) EXPECT_EQ(e.action, TimelineAction::kInput);
  EXPECT_EQ(t.events[0].input, WheelEvent(-1));
  EXPECT_EQ(t.events[1].input, WheelEvent(1));
  EXPECT_EQ(t.events[2].input, WheelEvent(1));
  EXPECT_EQ(t.events[2].at_us, 1000000);
}

TEST(KeyTimeline, MouseButtonsAndDumps) {
  KeyTimeline t;
  std::string error;
  ASSERT_TRUE(
      ParseKeyTimeline("mouse:-8,16 click Enter dump:out.txt press wait:1s release", t, error))
      << error;
  // Seven events from the six tokens besides the wait, as a click makes two.
  ASSERT_EQ(t.events.size(), 7u);
  EXPECT_EQ(t.events[0].input, MoveEvent(-8, 16));
  // The click's release comes 100 ms later; the tokens after it keep their place at 0.
  EXPECT_EQ(t.events[1].input, ButtonEvent(true));
  EXPECT_EQ(t.events[2].input, KeyEvent(0x1C0D));
  EXPECT_EQ(t.events[3].action, TimelineAction::kDump);
  EXPECT_EQ(t.events[3].file, "out.txt");
  EXPECT_EQ(t.events[4].input, ButtonEvent(true));
  EXPECT_EQ(t.events[4].at_us, 0);
  EXPECT_EQ(t.events[5].input, ButtonEvent(false));
  EXPECT_EQ(t.events[5].at_us, kClickMicros);
  EXPECT_EQ(t.events[6].input, ButtonEvent(false));
  EXPECT_EQ(t.events[6].at_us, 1000000);
}

TEST(KeyTimeline, HugeWaitsDoNotOverflow) {
  KeyTimeline t;
  std::string error;
  std::string script;
  // The sum would be near 2 * 10^19 microseconds, above the largest int64_t of about 9.2 * 10^18.
  // The place saturates instead, still far beyond the hour a headless run may last.
  for (int i = 0; i < 20000; ++i) script += "wait:999999999s ";
  ASSERT_TRUE(ParseKeyTimeline(script + "a", t, error));
  ASSERT_EQ(t.events.size(), 1u);
  EXPECT_GT(t.events[0].at_us, int64_t{3600} * 1000000);
}

struct BadToken {
  const char* script;
  const char* error;
};

TEST(KeyTimeline, ABadTokenIsNamed) {
  const BadToken cases[] = {
      {"a bogus", "unknown token 'bogus'"},
      {"ab", "unknown token 'ab'"},
      {"F11", "unknown token 'F11'"},
      {"\x01", "unknown token '\x01'"},
      {"wait:2", "bad wait 'wait:2'"},
      {"wait:s", "bad wait 'wait:s'"},
      {"wait:-1s", "bad wait 'wait:-1s'"},
      {"wait:1.s", "bad wait 'wait:1.s'"},
      {"wait:.5s", "bad wait 'wait:.5s'"},
      {"wait:1.5.5s", "bad wait 'wait:1.5.5s'"},
      {"wait:2m", "bad wait 'wait:2m'"},
      {"wait:1234567890s", "bad wait 'wait:1234567890s'"},
      {"key:", "bad key code 'key:'"},
      {"key:12345", "bad key code 'key:12345'"},
      {"key:xyz", "bad key code 'key:xyz'"},
      {"key:-1", "bad key code 'key:-1'"},
      {"wheel:left", "bad wheel notch (up or down) 'wheel:left'"},
      {"wheel:", "bad wheel notch (up or down) 'wheel:'"},
      {"mouse:1", "bad mouse movement 'mouse:1'"},
      {"mouse:1,", "bad mouse movement 'mouse:1,'"},
      {"mouse:a,b", "bad mouse movement 'mouse:a,b'"},
      {"mouse:40000,0", "bad mouse movement 'mouse:40000,0'"},
      {"dump:", "no file in 'dump:'"},
      {"a \"abc", "unterminated text '\"abc'"},
      {"\"ab\\\"", "unterminated text '\"ab\\\"'"},
      {"\"ab\"c d", "text runs into '\"ab\"c'"},
      {"\"a\x01\"", "no key for a character in '\"a\x01\"'"},
      {"\"\xFF\"", "no key for a character in"},
  };
  for (const BadToken& c : cases) {
    // Made anew for each case, so a message left by an earlier one cannot satisfy the check.
    KeyTimeline t;
    std::string error;
    EXPECT_FALSE(ParseKeyTimeline(c.script, t, error)) << c.script;
    // Searches for the text rather than comparing, since the last case leaves out the token, which
    // holds a byte that is not UTF-8.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.script << " -> " << error;
  }
}

}  // namespace
}  // namespace hosts
