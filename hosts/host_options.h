// The host options every program takes, before its own command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/key_timeline.h"
#include "pc/machine.h"

namespace hosts {

// Lines a headless program may run while the virtual clock stands still (it does not
// wait): thousands of times the longest such stretch of the delivered programs and the
// tests (a few hundred lines), minutes of work for the PC the scripts were written for, yet
// reached in a tenth of a second here. The --help text names it too.
inline constexpr int64_t kDefaultMaxBusyLines = 1000000;

// A moment of the PC's clock: the date and the time of day.
struct ClockStart {
  pc::Date date;
  int64_t time_us = 0;  // microseconds since midnight
};

// --colors: the colour depth the terminal host draws with (auto: terminfo's, or direct
// colour where COLORTERM says truecolor or 24bit).
enum class ColourChoice : uint8_t { kAuto, kEight, kSixteen, k256, kDirect };
// --charset: how the terminal host sends glyphs (auto: the locale's, asking the terminal
// where the locale is not UTF-8).
enum class CharsetChoice : uint8_t { kAuto, kUtf8, kAscii };
// --format: how --check writes its findings.
enum class CheckFormat : uint8_t { kGnu, kJson };
// --mouse: how the mouse works. kClick: the pointer is the user's own (a terminal's, a web
// page's): the host takes buttons and the wheel, a press on a menu item chooses it, and
// pointer travel does nothing. kMotion: the PC's push-to-move mouse, whose travel types
// arrow keys. kOff: no mouse driver (--no-mouse).
enum class MouseMode : uint8_t { kClick, kMotion, kOff };

struct HostOptions {
  bool headless = false;
  std::string keys;                       // --keys SCRIPT
  KeyTimeline timeline;                   // the --keys script, read
  std::string dump_file;                  // --dump FILE
  std::optional<std::string> clock;       // --clock YYYY-MM-DDTHH:MM:SS
  std::optional<ClockStart> clock_start;  // --clock, read
  bool mono = false;
  std::optional<MouseMode> mouse;  // --mouse, --no-mouse; nothing: the host's own default
  unsigned memory_kb = pc::kMaxMemoryKb;
  std::string drive;  // --drive DIR; empty: the current directory
  int64_t max_busy_lines = kDefaultMaxBusyLines;  // --max-busy-lines N
  bool trace = false;
  bool blink = false;
  bool warn = false;     // --warn: report faults of the run on stderr as they happen
  // The general runner's tools for script authors, each on the FILE that follows.
  bool check = false;    // --check
  bool strict = false;   // --strict: with --check, warnings fail too
  CheckFormat check_format = CheckFormat::kGnu;  // --format gnu|json: with --check
  bool extract = false;  // --extract
  bool watch = false;    // --watch
  std::string from;      // --from LABEL: runs start behind the label
  ColourChoice colors = ColourChoice::kAuto;     // --colors 8|16|256|direct|auto
  CharsetChoice charset = CharsetChoice::kAuto;  // --charset utf8|ascii|auto
  std::string record_file;       // --record FILE.cast
  int64_t idle_time_limit_us = 0;  // --idle-time-limit SECONDS; 0: none
  std::string web_file;                   // --web FILE.html: export a page instead of a run
  std::vector<std::string> with_folders;  // --with DIR, each one given
  bool help = false;
  bool version = false;
  std::vector<std::string> words;  // the program's own command line
};

// Parses argv[1..]. Options come first; the first word that is not one, or everything
// after "--", is the program's command line. A word starting with '-' (other than a lone
// "-") is taken for an option, so a program word like that goes after "--". A value follows its
// option as the next word or after '=' ("--memory 256", "--memory=256"); a repeated option keeps
// its last value. False and `error` set (one line naming the option) for a wrong option: an unknown
// one, a missing or bad value (--memory outside 64..640, a --clock that is no valid moment, a bad
// --keys token), a click:ROW,COL token without --mouse click.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);

// The --mouse choice, else the host's default: motion headless (where every recorded run
// was made with it), click in a terminal and on a web page.
MouseMode MouseModeOf(const HostOptions& options);

// Reads "YYYY-MM-DDTHH:MM:SS" strictly: a real date of the years DOS keeps (1980 to 2099)
// and a time of day. Nothing when it is not one.
std::optional<ClockStart> ParseClockStart(const std::string& text);

// The usage text for --help: what `program` is, its words, every option, the --keys tokens.
// `words_synopsis` names its words ("[LABEL]"), `summary` is one line on what the program
// does, `words_help` says what the words mean.
// `script_runner` adds the options of the general runner (--check, --extract, --watch).
std::string HostOptionsHelp(const std::string& program, const std::string& words_synopsis,
                            const std::string& summary = "", const std::string& words_help = "",
                            bool script_runner = false);

// The first option among --check, --strict, --format, --extract and --watch that is set, or
// nothing:
// they belong to the general runner alone.
std::optional<std::string> ScriptRunnerOption(const HostOptions& options);

}  // namespace hosts
