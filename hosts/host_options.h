// The host options every program takes, before its own command line, and a program's own
// options read in the same pass (scriptrt's script author's options).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_timeline.h"
#include "hosts/terminal/terminal_config.h"
#include "pc/machine.h"

namespace hosts {

// A moment of the PC's clock: the date and the time of day.
struct ClockStart {
  pc::Date date;
  int64_t time_us = 0;  // microseconds since midnight
};

// --mouse: how the mouse works. kClick: the pointer is the user's own (a terminal's, a web
// page's): the host takes buttons and the wheel, a press on a menu item chooses it, and
// pointer travel does nothing. kMotion: the PC's push-to-move mouse, whose travel types
// arrow keys. kOff: no mouse driver (--no-mouse).
enum class MouseMode : uint8_t { kClick, kMotion, kOff };

struct HostOptions {
  bool headless = false;
  std::string keys;                       // --keys SCRIPT
  KeyTimeline timeline;                   // the --keys script, read
  std::vector<std::string> dump_files;    // --dump FILE, each one given
  std::optional<std::string> clock;       // --clock YYYY-MM-DDTHH:MM:SS
  std::optional<ClockStart> clock_start;  // --clock, read
  bool mono = false;
  std::optional<MouseMode> mouse;  // --mouse, --no-mouse; nothing: the host's own default
  unsigned memory_kb = pc::kMaxMemoryKb;
  std::string drive;  // --drive DIR; empty: the program's default (run_program.h)
  int64_t max_busy_lines = kDefaultMaxBusyLines;  // --max-busy-lines N
  bool trace = false;
  bool blink = false;
  bool warn = false;  // --warn: report faults of the run on stderr as they happen
  // --colors 8|16|256|direct|auto: the terminal's colour depth; nothing for auto
  // (terminfo's, or direct colour where COLORTERM says truecolor or 24bit).
  std::optional<ColourDepth> colors;
  CharsetChoice charset = CharsetChoice::kAuto;  // --charset utf8|ascii|auto
  std::vector<std::string> record_files;         // --record FILE.cast|FILE.gif, each one given
  int64_t idle_time_limit_us = 0;                // --idle-time-limit SECONDS; 0: none
  std::string web_file;                          // --web FILE.html: export a page instead of a run
  std::vector<std::string> with_folders;         // --with DIR, each one given
  bool no_loop = false;                          // --no-loop: a GIF recording plays once
  std::string screens;                           // --screens DIR|PATTERN|FILE.pdf
  bool help = false;
  bool version = false;
  std::vector<std::string> own_given;  // the program's own options given, in order
  std::vector<std::string> words;      // the program's own command line
};

// An option of one program besides the host options, read in the same pass.
struct ProgramOption {
  std::string_view name;        // "--check"
  std::string_view value_name;  // empty: a flag
  std::string_view help;
  // Takes the option: `value` is its value (empty for a flag). False with `error` set for
  // a bad value.
  std::function<bool(const std::string& value, std::string& error)> apply;
};

// A program's own options and their heading in the --help text.
struct ProgramOptions {
  std::string_view heading;
  std::vector<ProgramOption> options;
};

// Parses argv[1..], the host options and `own` (when given) alike, in any order. Options
// come first; the first word that is not one, or everything after "--", is the program's
// command line. A word starting with '-' (other than a lone "-") is taken for an option, so
// a program word like that goes after "--". A value follows its option as the next word or
// after '=' ("--memory 256", "--memory=256"); a repeated option keeps its last value, but
// --dump and --record keep each file they name. False
// and `error` set (one line naming the option) for a wrong option: an unknown one, a
// missing or bad value (--memory outside 64..640, a --clock that is no valid moment, a bad
// --keys token), a click:ROW,COL token without --mouse click.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error,
                      const ProgramOptions* own = nullptr);

// The --mouse choice, else the host's default: motion headless (where every recorded run
// was made with it), click in a terminal and on a web page.
MouseMode MouseModeOf(const HostOptions& options);

// Reads "YYYY-MM-DDTHH:MM:SS" strictly: a real date of the years DOS keeps (1980 to 2099)
// and a time of day. Nothing when it is not one.
std::optional<ClockStart> ParseClockStart(const std::string& text);

// The usage text for --help: what `program` is, its words, every option, the --keys tokens.
// `words_synopsis` names its words ("[LABEL]"), `summary` is one line on what the program
// does, `words_help` says what the words mean, `own` are the program's own options, under
// their heading.
std::string HostOptionsHelp(const std::string& program, const std::string& words_synopsis,
                            const std::string& summary = "", const std::string& words_help = "",
                            const ProgramOptions* own = nullptr);

// What the terminal host is told of the options: --blink, --no-mouse, --colors, --charset.
TerminalConfig TerminalConfigOf(const HostOptions& options);

}  // namespace hosts
