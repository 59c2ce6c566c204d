/*
 * Runs the option parser and its companions on made-up command lines and compares what they give
 * with expected values, mostly in tables of cases. Parse turns a list of words into an argv and
 * hands it to ParseHostOptions, whose results land in a HostOptions and an error string owned by
 * the test. Refused command lines are judged by that error text. The other tests feed the parsed
 * options on to MouseModeOf and TerminalConfigOf, or check ParseClockStart and the help text
 * directly. A HostOptions used for several parses keeps what the earlier ones set, so table tests
 * that depend on defaults build a new one for each case.
 */
#include "hosts/host_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace hosts {
namespace {

// Runs ParseHostOptions on argv = {"prog", words...}, with the program's own options `own`.
bool Parse(std::vector<std::string> words, HostOptions& options, std::string& error,
           const ProgramOptions* own = nullptr) {
  // Parsing starts at argv[1], so a program name must fill the first place. It goes in before any
  // pointer is taken, because an insertion moves the strings.
  words.insert(words.begin(), "prog");
  std::vector<char*> argv;
  // The pointers reach into `words`, the function's own copy, which stays unchanged until the
  // parser returns.
  for (std::string& word : words) argv.push_back(word.data());
  // A C argv ends with a null pointer; the count passed on comes from `words` and leaves it out.
  argv.push_back(nullptr);
  return ParseHostOptions(static_cast<int>(words.size()), argv.data(), options, error, own);
}

TEST(HostOptions, FlagsAndValuesAreRead) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(Parse(
      {"--headless", "--mono", "--no-mouse", "--trace", "--blink", "--memory", "256", "--drive",
       "/tmp", "--dump", "out.txt", "--keys", "a Enter", "--clock=1994-03-05T10:00:00"},
      o, error))
      << error;
  EXPECT_TRUE(o.headless && o.mono && o.trace && o.blink);
  EXPECT_EQ(o.mouse, MouseMode::kOff);
  EXPECT_EQ(o.memory_kb, 256u);
  EXPECT_EQ(o.drive, "/tmp");
  EXPECT_EQ(o.dump_files, std::vector<std::string>{"out.txt"});
  EXPECT_EQ(o.keys, "a Enter");
  // One event for each of the two tokens, "a" and "Enter".
  EXPECT_EQ(o.timeline.events.size(), 2u);
  ASSERT_TRUE(o.clock_start.has_value());
  EXPECT_EQ(o.clock, "1994-03-05T10:00:00");
  EXPECT_EQ(o.clock_start->date.year, 1994);
  EXPECT_EQ(o.clock_start->date.month, 3);
  EXPECT_EQ(o.clock_start->date.day, 5);
  // 10:00:00 is 10 * 3600 = 36000 seconds; the product needs more than 32 bits, hence the int64_t.
  EXPECT_EQ(o.clock_start->time_us, int64_t{36000} * 1000000);
  EXPECT_TRUE(o.words.empty());
}

TEST(HostOptions, MemoryBoundsAndTheLastOfARepeatedOption) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--memory", "64"}, o, error));
  EXPECT_EQ(o.memory_kb, 64u);
  // The upper bound 640 has to be accepted for the parse to succeed, though the later 100 replaces
  // it.
  ASSERT_TRUE(Parse({"--memory=640", "--memory", "100"}, o, error));
  EXPECT_EQ(o.memory_kb, 100u);
  // The parses so far shared `o` but gave no --max-busy-lines, so the default still stands.
  EXPECT_EQ(o.max_busy_lines, kDefaultMaxBusyLines);
  ASSERT_TRUE(Parse({"--max-busy-lines", "1"}, o, error));
  EXPECT_EQ(o.max_busy_lines, 1);
}

// A command line and what should be left of it as the program's words; `headless` tells whether a
// --headless in it was read as an option or passed over as a word.
struct WordsCase {
  std::vector<std::string> args;
  std::vector<std::string> words;
  bool headless;
};

TEST(HostOptions, TheProgramsWordsStartAtTheFirstNonOptionOrAfterDoubleDash) {
  // Only the first "--" is dropped: "-- --" leaves one "--" as a word. A lone "-" is a word and
  // ends the options, so the --headless behind it is not read, and an empty word among the
  // program's words is kept.
  const WordsCase cases[] = {
      {{"--headless", "m", "--mono"}, {"m", "--mono"}, true},
      {{"m", "--headless"}, {"m", "--headless"}, false},
      {{"--headless", "--", "--mono", "x"}, {"--mono", "x"}, true},
      {{"--", "--"}, {"--"}, false},
      {{"--headless", "--"}, {}, true},
      {{"-", "--headless"}, {"-", "--headless"}, false},
      {{"--dump", "--", "x"}, {"x"}, false},  // a value is never the end of the options
      {{"script.txt", "a", "", "b"}, {"script.txt", "a", "", "b"}, false},
  };
  for (const WordsCase& c : cases) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(Parse(c.args, o, error)) << c.args[0] << ": " << error;
    EXPECT_EQ(o.words, c.words) << c.args[0];
    EXPECT_EQ(o.headless, c.headless) << c.args[0];
  }
}

// A command line that must be refused.
struct BadCase {
  std::vector<std::string> args;
  std::string message;  // a part of the one-line error
};

TEST(HostOptions, AWrongOptionIsNamedInOneLine) {
  // 63 and 641 lie just outside the memory range. "--memory" at the end lacks a value, while
  // "--memory=" has an empty one and is refused as a bad number. "click:25,0" is refused for its
  // row even without --mouse click, and "click:3,4" fails under --headless because the default
  // mode there is motion.
  const BadCase cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-h"}, "unknown option -h"},
      {{"--memory"}, "--memory needs a value KB"},
      {{"--memory", "63"}, "--memory: '63'"},
      {{"--memory", "641"}, "--memory: '641'"},
      {{"--memory", "12x"}, "--memory: '12x'"},
      {{"--memory", "-1"}, "--memory: '-1'"},
      {{"--memory="}, "--memory: ''"},
      {{"--max-busy-lines", "0"}, "--max-busy-lines: '0' is not a number of lines"},
      {{"--max-busy-lines", "1e6"}, "--max-busy-lines: '1e6'"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--clock", "1994-02-30T10:00:00"}, "--clock: '1994-02-30T10:00:00'"},
      {{"--keys", "a bogus"}, "--keys: unknown token 'bogus'"},
      {{"--keys", "wait:2"}, "--keys: bad wait 'wait:2'"},
      {{"--dump", ""}, "--dump: needs a non-empty value"},
      {{"--drive="}, "--drive: needs a non-empty value"},
      {{"--colors", "24"}, "--colors: '24' is not 8, 16, 256, direct or auto"},
      {{"--charset=latin1"}, "--charset: 'latin1' is not utf8, ascii or auto"},
      {{"--headless", "--mono", "--nope", "word"}, "unknown option --nope"},
      {{"--mouse", "drag"}, "--mouse: 'drag' is not click, motion or off"},
      {{"--keys", "click:25,0"}, "--keys: bad cell (ROW,COL from 0,0 to 24,79) 'click:25,0'"},
      {{"--keys", "click:3"}, "--keys: bad cell"},
      {{"--headless", "--keys", "click:3,4"}, "click:ROW,COL needs --mouse click"},
      {{"--keys", "click:3,4", "--mouse", "motion"}, "click:ROW,COL needs --mouse click"},
  };
  for (const BadCase& c : cases) {
    HostOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The message has to stay on a single line, whatever value it quotes.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(HostOptions, ColourDepthAndCharacterSetChoices) {
  HostOptions o;
  std::string error;
  EXPECT_EQ(o.colors, std::nullopt);
  EXPECT_EQ(o.charset, CharsetChoice::kAuto);
  // "auto" comes after "direct" on the same `o`, so it has to clear the earlier choice and not
  // just leave the field alone.
  const std::pair<const char*, std::optional<ColourDepth>> colours[] = {
      {"8", ColourDepth::kEight},
      {"16", ColourDepth::kSixteen},
      {"256", ColourDepth::k256},
      {"direct", ColourDepth::kDirect},
      {"auto", std::nullopt}};
  for (const auto& [value, choice] : colours) {
    ASSERT_TRUE(Parse({"--colors", value}, o, error)) << error;
    EXPECT_EQ(o.colors, choice) << value;
  }
  // Here too "auto" follows another choice and must overwrite it.
  const std::pair<const char*, CharsetChoice> charsets[] = {{"utf8", CharsetChoice::kUtf8},
                                                            {"ascii", CharsetChoice::kAscii},
                                                            {"auto", CharsetChoice::kAuto}};
  for (const auto& [value, choice] : charsets) {
    ASSERT_TRUE(Parse({std::string("--charset=") + value}, o, error)) << error;
    EXPECT_EQ(o.charset, choice) << value;
  }
}

// The mouse's mode: the option's, the last one given; else motion headless and click
// in a terminal. A cell to click at takes the user's own pointer.
TEST(HostOptions, TheMouseModeAndItsDefaults) {
  struct Case {
    std::vector<std::string> args;
    MouseMode mode;
  };
  // --no-mouse and --mouse set the same choice, so either can override the other. In the last case
  // the click tokens come before --mouse click, so whether they are allowed can be decided only
  // once all options are read.
  const Case cases[] = {
      {{}, MouseMode::kClick},
      {{"--headless"}, MouseMode::kMotion},
      {{"--mouse", "motion"}, MouseMode::kMotion},
      {{"--headless", "--mouse=click"}, MouseMode::kClick},
      {{"--mouse", "off"}, MouseMode::kOff},
      {{"--no-mouse", "--mouse", "click"}, MouseMode::kClick},
      {{"--mouse", "click", "--no-mouse"}, MouseMode::kOff},
      {{"--headless", "--keys", "click:24,79 click:0,0", "--mouse", "click"}, MouseMode::kClick},
  };
  for (const Case& c : cases) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(Parse(c.args, o, error)) << error;
    // The whole list is printed, since the first case has no args[0] to name it by.
    EXPECT_EQ(MouseModeOf(o), c.mode) << ::testing::PrintToString(c.args);
  }
  HostOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--mouse", "click", "--keys", "click:2,5"}, o, error)) << error;
  // One click token becomes three events: place the pointer, press, release.
  ASSERT_EQ(o.timeline.events.size(), 3u);
  // The token gives the row first, the event x first: column 5 * 8 = 40 and row 2 * 8 = 16, at
  // eight mouse units a cell.
  EXPECT_EQ(o.timeline.events[0].input, PlaceEvent(40, 16));
  EXPECT_EQ(o.timeline.events[1].input, ButtonEvent(true));
  EXPECT_EQ(o.timeline.events[2].input, ButtonEvent(false));
  EXPECT_EQ(o.timeline.events[2].at_us, kClickMicros);
}

TEST(HostOptions, HelpAndVersionAreFlags) {
  HostOptions o;
  std::string error;
  // Neither flag ends the parse early, so both are recorded.
  ASSERT_TRUE(Parse({"--help", "--version"}, o, error));
  EXPECT_TRUE(o.help);
  EXPECT_TRUE(o.version);
}

struct ClockCase {
  const char* text;
  bool valid;
};

TEST(ClockStart, OnlyRealMomentsInTheStrictShape) {
  // 2000 is a leap year, being divisible by 400, and 1993 is not one. The years 1979 and 2100 are
  // one step outside the range. "+994" has the right length but a sign where a digit belongs.
  const ClockCase cases[] = {
      {"1994-03-05T10:00:00", true},
      {"2000-02-29T23:59:59", true},
      {"1980-01-01T00:00:00", true},
      {"2099-12-31T23:59:59", true},
      {"1900-02-29T00:00:00", false},
      {"1993-02-29T00:00:00", false},
      {"1994-04-31T00:00:00", false},
      {"1994-13-01T00:00:00", false},
      {"1994-00-10T00:00:00", false},
      {"1994-03-00T00:00:00", false},
      {"1994-03-05T24:00:00", false},
      {"1994-03-05T10:60:00", false},
      {"1994-03-05T10:00:60", false},
      {"1979-12-31T23:59:59", false},
      {"2100-01-01T00:00:00", false},
      {"1994-3-5T10:00:00", false},
      {"1994-03-05 10:00:00", false},
      {"1994-03-05T10:00", false},
      {"1994-03-05T10:00:00Z", false},
      {"+994-03-05T10:00:00", false},
      {"", false},
  };
  for (const ClockCase& c : cases) {
    EXPECT_EQ(ParseClockStart(c.text).has_value(), c.valid) << c.text;
  }
}

TEST(ClockStart, TimeOfDayInMicroseconds) {
  const std::optional<ClockStart> start = ParseClockStart("2000-02-29T23:59:59");
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->date.day, 29);
  // 23 * 3600 + 59 * 60 + 59 = 86399, the last second of a day.
  EXPECT_EQ(start->time_us, int64_t{86399} * 1000000);
}

TEST(HostOptionsHelp, NamesTheProgramEveryOptionAndTheKeyTokens) {
  const std::string help = HostOptionsHelp("studymenu", "[LABEL]", "a menu", "LABEL: where");
  // rfind from position 0 can match only at the very start, so this line must open the text.
  EXPECT_EQ(help.rfind("studymenu: a menu\n", 0), 0u) << help;
  EXPECT_NE(help.find("usage: studymenu [host options] [--] [LABEL]"), std::string::npos);
  EXPECT_NE(help.find("LABEL: where"), std::string::npos);
  for (const char* option : {"--headless", "--keys SCRIPT", "--dump FILE", "--clock", "--mono",
                             "--no-mouse", "--memory KB", "--drive DIR", "--trace", "--blink",
                             "--colors 8|16|256|direct", "--charset utf8|ascii|auto", "COLORTERM",
                             "--mouse click|motion|off", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  for (const char* token : {"Ctrl-C", "key:1C0D", "wait:250ms", "mouse:DX,DY", "click",
                            "click:ROW,COL", "dump:FILE", "\"text\""}) {
    EXPECT_NE(help.find(token), std::string::npos) << token;
  }
  // The terminal's way out and the clock's rule.
  EXPECT_NE(help.find("Ctrl-\\ ends any run at once (status 131)"), std::string::npos);
  EXPECT_NE(help.find("Ctrl-Z (the terminal's suspend character)"), std::string::npos);
  EXPECT_NE(help.find("stands still: its clock resumes where it stood"), std::string::npos);
}

// A program's own options: a flag and one with a value, as scriptrt's script author's
// options are.
struct OwnSettings {
  bool check = false;
  std::string from;
  // The functions capture `this`, so the table writes to the object it was built in; a copy's
  // table would still set the original's fields. The flag's function returns the value of its
  // assignment, which is true.
  ProgramOptions table{"own options",
                       {{"--check", "", "check it",
                         [this](const std::string&, std::string&) { return check = true; }},
                        {"--from", "LABEL",
                         "start behind LABEL, a help text long enough to be wrapped at the "
                         "eightieth column of the terminal",
                         [this](const std::string& value, std::string& error) {
                           // The value is stored before it is judged, so `from` holds "bad" even
                           // after the refusal.
                           from = value;
                           if (value == "bad") error = "not that one";
                           return value != "bad";
                         }}}};
};

TEST(HostOptions, AProgramsOwnOptionsAreReadAmongTheHostOptions) {
  OwnSettings own;
  HostOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--warn", "--check", "--from=m", "--mono", "f.script", "--check"}, o, error,
                    &own.table))
      << error;
  EXPECT_TRUE(o.warn && o.mono && own.check);
  EXPECT_EQ(own.from, "m");
  // The second --check stands behind the first word and so stays a word.
  EXPECT_EQ(o.words, (std::vector<std::string>{"f.script", "--check"}));
  // Errors as for a host option; without the table the option is unknown.
  const std::pair<std::vector<std::string>, std::string> bad[] = {
      {{"--from", "bad"}, "--from: not that one"},
      {{"--from"}, "--from needs a value LABEL"},
      {{"--check=1"}, "--check takes no value"},
  };
  for (const auto& [words, message] : bad) {
    HostOptions again;
    EXPECT_FALSE(Parse(words, again, error, &own.table));
    EXPECT_EQ(error, message);
  }
  // Without the table the parser knows only the host options.
  EXPECT_FALSE(Parse({"--check", "f.script"}, o, error));
  EXPECT_EQ(error, "unknown option --check (see --help)");
}

TEST(HostOptionsHelp, AProgramsOwnOptionsOnlyInItsHelpUnderTheirHeading) {
  OwnSettings own;
  const std::string plain = HostOptionsHelp("studymenu", "[LABEL]");
  const std::string with_own = HostOptionsHelp("scriptrt", "FILE", "", "", &own.table);
  EXPECT_NE(plain.find("--warn"), std::string::npos);
  EXPECT_EQ(plain.find("own options:"), std::string::npos);
  // The newlines on both sides make sure the heading has a line to itself.
  const size_t heading = with_own.find("\nown options:\n");
  ASSERT_NE(heading, std::string::npos) << with_own;
  EXPECT_LT(heading, with_own.find("  --check         check it\n"));
  EXPECT_LT(heading, with_own.find("  --from LABEL    start behind LABEL"));
  EXPECT_LT(with_own.find("  --warn"), heading);
  size_t longest = 0;
  // Measures each line without its newline. The walk relies on the text ending in a newline: the
  // last `start` then equals the size and the loop stops.
  for (size_t start = 0, end; start < with_own.size(); start = end + 1) {
    end = with_own.find('\n', start);
    longest = std::max(longest, end - start);
  }
  EXPECT_LE(longest, 80u);
}

TEST(HostOptions, TheTerminalsConfigurationComesFromTheOptions) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--blink", "--no-mouse", "--colors", "256", "--charset", "ascii"}, o, error));
  const TerminalConfig config = TerminalConfigOf(o);
  EXPECT_TRUE(config.render.blink);
  EXPECT_FALSE(config.mouse);
  EXPECT_EQ(config.depth, ColourDepth::k256);
  EXPECT_EQ(config.charset, CharsetChoice::kAscii);
  // Options left at their defaults pass no depth on.
  EXPECT_EQ(TerminalConfigOf(HostOptions{}).depth, std::nullopt);
  EXPECT_EQ(TerminalConfigOf(HostOptions{}).charset, CharsetChoice::kAuto);
}

}  // namespace
}  // namespace hosts
