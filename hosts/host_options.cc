/*
 * Reads a program's command line into HostOptions and writes the help text from the same table.
 * ParseHostOptions walks the leading option words; ApplyOption looks a word up in kOptions and
 * then in the program's own list, takes its value and sets a flag or calls the entry's function.
 * The first word that is no option, or all that follows "--", is left for the program. MouseModeOf
 * and TerminalConfigOf turn the filled options into settings, so they give final answers only once
 * the whole line has been read.
 */
#include "hosts/host_options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "hosts/output_file.h"
#include "hosts/output_targets.h"
#include "hosts/pictures/screens_writer.h"

namespace hosts {

namespace {

using Apply = bool (*)(HostOptions& o, const std::string& value, std::string& error);

// An option: a flag sets its field; an option with a value reads it with `apply`.
struct OptionEntry {
  // With its dashes. A word must match it exactly: no shortened names, no other case.
  std::string_view name;
  std::string_view value_name;  // empty: a flag
  // A text without line breaks is wrapped by OptionLine; one with line breaks must carry the
  // indent of its later lines itself.
  std::string_view help;
  // Reads the value into the options. On failure it returns false and sets `error` without the
  // option's name, which ApplyOption puts in front.
  Apply apply = nullptr;
  // The bool that a plain flag sets to true; null for options that work through `apply`.
  bool HostOptions::*flag = nullptr;
};

// Keeps the script as given next to the events read from it. A second --keys replaces the first,
// it does not add to it.
bool ApplyKeys(HostOptions& o, const std::string& value, std::string& error) {
  o.keys = value;
  return ParseKeyTimeline(value, o.timeline, error);
}

// The text is kept only after it has been read as a valid moment, so `clock` never holds a refused
// one.
bool ApplyClock(HostOptions& o, const std::string& value, std::string& error) {
  o.clock_start = ParseClockStart(value);
  if (!o.clock_start) {
    error = "'" + value + "' is not a moment YYYY-MM-DDTHH:MM:SS (years 1980 to 2099)";
    return false;
  }
  o.clock = value;
  return true;
}

bool ApplyMemory(HostOptions& o, const std::string& value, std::string& error) {
  unsigned kb = 0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, kb);
  // The number must fill the whole value, so "256K" is refused. The message spells out 64 and 640
  // and has to change together with the two limits.
  if (value.empty() || ec != std::errc{} || ptr != end || kb < pc::kMinMemoryKb ||
      kb > pc::kMaxMemoryKb) {
    error = "'" + value + "' is not a size in KB from 64 to 640";
    return false;
  }
  o.memory_kb = kb;
  return true;
}

// For options whose text is checked no further here than for being present.
bool NeedsText(const std::string& value, std::string& error) {
  if (value.empty()) error = "needs a non-empty value";
  return !value.empty();
}

// Each --dump and --record adds its file: a run may write several.
bool ApplyDump(HostOptions& o, const std::string& value, std::string& error) {
  o.dump_files.push_back(value);
  return NeedsText(value, error);
}

// Unlike --dump, a repeated --web replaces the earlier file.
bool ApplyWeb(HostOptions& o, const std::string& value, std::string& error) {
  o.web_file = value;
  return NeedsText(value, error);
}

// Each --with adds its folder: the files that go with a page (--web) or a made program.
bool ApplyWith(HostOptions& o, const std::string& value, std::string& error) {
  o.with_folders.push_back(value);
  return NeedsText(value, error);
}

bool ApplyRecord(HostOptions& o, const std::string& value, std::string& error) {
  o.record_files.push_back(value);
  return NeedsText(value, error);
}

// The target is read here only to find errors early; what is kept is the text itself.
bool ApplyScreens(HostOptions& o, const std::string& value, std::string& error) {
  o.screens = value;
  // This comes first because the screens need names for several files, or one .pdf file, and "-"
  // names neither.
  if (IsStandardOutput(value)) {
    error = "needs a folder, a pattern with %d or a .pdf file (not standard output)";
    return false;
  }
  return ParseScreensTarget(value, error).has_value();
}

// Seconds with up to six decimals, more than 0: "2", "0.5".
bool ApplyIdleTimeLimit(HostOptions& o, const std::string& value, std::string& error) {
  // Whole numbers keep the microseconds exact. `scale` is the worth of the digit last read: for
  // "0.5" it drops to 100000 and the fraction becomes 500000.
  int64_t whole = 0, fraction = 0, scale = 1000000;
  size_t i = 0;
  // Stopping once `whole` reaches a million keeps it below ten million, so the multiplication
  // further down cannot overflow however many digits are given.
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9' && whole < 1000000; ++i) {
    whole = whole * 10 + (value[i] - '0');
  }
  // A digit must stand before the point: ".5" is refused, while "2." is read as 2.
  const bool digits = i > 0;
  if (i < value.size() && value[i] == '.') {
    // A seventh decimal is not read, so `i` stays short of the end and the value is refused. The
    // wait: token of --keys drops such digits instead.
    for (++i; i < value.size() && value[i] >= '0' && value[i] <= '9' && scale > 1; ++i) {
      scale /= 10;
      fraction += (value[i] - '0') * scale;
    }
  }
  o.idle_time_limit_us = whole * 1000000 + fraction;
  // Zero is refused in all its spellings, such as "0" and "0.000000".
  if (!digits || i != value.size() || o.idle_time_limit_us <= 0 || whole >= 1000000) {
    error = "'" + value + "' is not a number of seconds above 0 (e.g. 2 or 0.5)";
    return false;
  }
  return true;
}

bool ApplyMaxBusyLines(HostOptions& o, const std::string& value, std::string& error) {
  int64_t lines = 0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, lines);
  // from_chars reads a minus sign for a signed type, so "-5" gets this far and is refused by the
  // lower limit. A number too large for 64 bits is reported through `ec`.
  if (value.empty() || ec != std::errc{} || ptr != end || lines < 1) {
    error = "'" + value + "' is not a number of lines (1 or more)";
    return false;
  }
  o.max_busy_lines = lines;
  return true;
}

// The three words must match exactly, in lower case. Without this option the mode stays unset and
// MouseModeOf chooses it.
bool ApplyMouse(HostOptions& o, const std::string& value, std::string& error) {
  constexpr std::pair<std::string_view, MouseMode> kChoices[] = {
      {"click", MouseMode::kClick}, {"motion", MouseMode::kMotion}, {"off", MouseMode::kOff}};
  for (const auto& [name, choice] : kChoices) {
    if (value == name) {
      o.mouse = choice;
      return true;
    }
  }
  error = "'" + value + "' is not click, motion or off";
  return false;
}

// It takes no value but needs a function, since it sets a mode and not a bool. It writes the same
// field as --mouse, so the later of the two on the line wins.
bool ApplyNoMouse(HostOptions& o, const std::string&, std::string&) {
  o.mouse = MouseMode::kOff;
  return true;
}

bool ApplyDrive(HostOptions& o, const std::string& value, std::string& error) {
  o.drive = value;
  return NeedsText(value, error);
}

// "auto" stores an empty depth, which also undoes an earlier --colors on the same line.
bool ApplyColors(HostOptions& o, const std::string& value, std::string& error) {
  constexpr std::pair<std::string_view, std::optional<ColourDepth>> kChoices[] = {
      {"auto", std::nullopt},     {"8", ColourDepth::kEight},       {"16", ColourDepth::kSixteen},
      {"256", ColourDepth::k256}, {"direct", ColourDepth::kDirect},
  };
  for (const auto& [name, choice] : kChoices) {
    if (value == name) {
      o.colors = choice;
      return true;
    }
  }
  error = "'" + value + "' is not 8, 16, 256, direct or auto";
  return false;
}

// Here "auto" is a value of its own, where --colors stands for it with an empty optional.
bool ApplyCharset(HostOptions& o, const std::string& value, std::string& error) {
  constexpr std::pair<std::string_view, CharsetChoice> kChoices[] = {
      {"auto", CharsetChoice::kAuto},
      {"utf8", CharsetChoice::kUtf8},
      {"ascii", CharsetChoice::kAscii},
  };
  for (const auto& [name, choice] : kChoices) {
    if (value == name) {
      o.charset = choice;
      return true;
    }
  }
  error = "'" + value + "' is not utf8, ascii or auto";
  return false;
}

// The help lists the options in this order. An entry has either a function or a flag field, and an
// empty value name makes TakeValue refuse "--name=value". Help texts with line breaks start their
// further lines with 18 blanks, the column OptionLine uses.
constexpr OptionEntry kOptions[] = {
    {"--headless", "", "a virtual screen and a virtual clock, no terminal", nullptr,
     &HostOptions::headless},
    {"--keys", "SCRIPT", "the input of a headless run (tokens below)", ApplyKeys},
    {"--dump", "FILE",
     "at the end, write the screen to FILE: a picture for .png,\n"
     "                  a web page for .html, else the text dump; - is stdout",
     ApplyDump},
    {"--clock", "YYYY-MM-DDTHH:MM:SS", "when the clock starts (default: the local time)",
     ApplyClock},
    {"--mono", "", "a monochrome adapter: video mode 7, segment B000h", nullptr,
     &HostOptions::mono},
    {"--mouse", "click|motion|off",
     "click: buttons and the wheel, a click picks the menu item under it (the "
     "default in a terminal); motion: the PC's own mouse, whose push past a limit "
     "types an arrow key (the default headless); off: no mouse driver",
     ApplyMouse},
    {"--no-mouse", "", "no mouse driver (as --mouse off)", ApplyNoMouse},
    {"--memory", "KB", "conventional memory in KB, 64 to 640 (default 640)", ApplyMemory},
    {"--drive", "DIR", "the host directory that is drive C: (default: see above)", ApplyDrive},
    {"--max-busy-lines", "N", "headless: stop after N lines without a wait (default 1000000)",
     ApplyMaxBusyLines},
    {"--trace", "", "each line as it runs (number, expanded text) to stderr", nullptr,
     &HostOptions::trace},
    {"--blink", "",
     "attribute bit 7 blinks (not a bright background); pictures\n"
     "                  show blinking cells in their visible phase",
     nullptr, &HostOptions::blink},
    {"--warn", "",
     "report to stderr, with the line, what goes wrong as it happens: a missing "
     "label or file, cut text, a letter without a command, a fatal message",
     nullptr, &HostOptions::warn},
    {"--colors", "8|16|256|direct", "terminal: the colour depth (default: terminfo's, COLORTERM's)",
     ApplyColors},
    {"--charset", "utf8|ascii|auto", "terminal: how glyphs are sent (default: auto)", ApplyCharset},
    {"--record", "FILE.cast|FILE.gif",
     "record the run as an asciicast v2 file (xterm-256color,\n"
     "                  80 x 25), or for .gif as an animated GIF of the pictures:\n"
     "                  virtual time headless, real time in a terminal; - is stdout",
     ApplyRecord},
    {"--idle-time-limit", "SECONDS", "in a recording, pauses last at most SECONDS",
     ApplyIdleTimeLimit},
    {"--web", "FILE.html",
     "instead of a run, write FILE.html: one page that runs the program in a web browser, "
     "with the files it opens",
     ApplyWeb},
    {"--with", "DIR",
     "the files of DIR go with what is written instead of a run:\n"
     "                  the page of --web carries them (repeatable), and the\n"
     "                  program of scriptrt's --program as its drive C:",
     ApplyWith},
    {"--no-loop", "", "a GIF recording plays once (it loops by default)", nullptr,
     &HostOptions::no_loop},
    {"--screens", "DIR|PATTERN|FILE.pdf",
     "write the screen each time the program begins to wait for a\n"
     "                  key: into DIR as screen-001.png..., or PATTERN's names (one\n"
     "                  %d: s%03d.png, .html, .txt), with index.html; or as the\n"
     "                  pages of FILE.pdf",
     ApplyScreens},
    {"--help", "", "show this text", nullptr, &HostOptions::help},
    {"--version", "", "show the program's name and version", nullptr, &HostOptions::version},
};

// The option a word names, from the host options or the program's own.
struct FoundOption {
  // Copied from the entry found, so the caller can take the value before it asks whose option it
  // is. One of the two pointers below is set, the other is null.
  std::string_view value_name;
  const OptionEntry* host = nullptr;
  const ProgramOption* own = nullptr;
};

// The host's options are searched first, so a program's own option of the same name would not be
// reached. `own` may be null for a program without any. The result points into the caller's list,
// which must stay in place while it is used.
std::optional<FoundOption> FindOption(std::string_view name, const ProgramOptions* own) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.name == name) return FoundOption{entry.value_name, &entry, nullptr};
  }
  if (own != nullptr) {
    for (const ProgramOption& option : own->options) {
      if (option.name == name) return FoundOption{option.value_name, nullptr, &option};
    }
  }
  return std::nullopt;
}

// A word that looks like an option ("-x", "--x"); a lone "-" is a word of the program.
bool IsOptionWord(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

// The value of an option given as `arg` ("--memory=256"), or else the next word, which `i`
// then moves to. False and `error` when a flag has a value or a value is missing.
bool TakeValue(std::string_view value_name, std::string_view arg, int argc, char** argv, int& i,
               std::string& value, std::string& error) {
  // The first '=' ends the name, so "--dump=a=b" has the value "a=b".
  const size_t equals = arg.find('=');
  const std::string name(arg.substr(0, equals));
  if (equals != arg.npos) {
    // An empty value, as in "--memory=", counts as given; refusing it is left to the option's own
    // function.
    value = std::string(arg.substr(equals + 1));
    if (value_name.empty()) error = name + " takes no value";
  } else if (!value_name.empty()) {
    // The next word is taken whatever it looks like, which lets "--dump -" name standard output.
    // It also means that an option whose value was forgotten takes the option after it.
    if (i + 1 < argc)
      value = argv[++i];
    else
      error = name + " needs a value " + std::string(value_name);
  }
  // This works only if `error` was empty on entry. ParseHostOptions clears it at the start and
  // stops at the first failure.
  return error.empty();
}

// Applies the option at argv[i]; `i` ends on the last word used.
bool ApplyOption(int argc, char** argv, int& i, HostOptions& options, const ProgramOptions* own,
                 std::string& error) {
  const std::string_view arg = argv[i];
  // Only the name is looked up and used in messages; the whole word goes to TakeValue, which
  // splits it again.
  const std::string name(arg.substr(0, arg.find('=')));
  const std::optional<FoundOption> found = FindOption(name, own);
  if (!found) {
    error = "unknown option " + name + " (see --help)";
    return false;
  }
  std::string value;
  if (!TakeValue(found->value_name, arg, argc, argv, i, value, error)) return false;
  bool applied = true;
  if (found->own != nullptr) {
    applied = found->own->apply(value, error);
    // The names are listed in the order given, once for each time an option appears.
    options.own_given.emplace_back(found->own->name);
  } else {
    if (found->host->flag != nullptr) options.*found->host->flag = true;
    if (found->host->apply != nullptr) applied = found->host->apply(options, value, error);
  }
  // The functions say what is wrong with the value; here the option is named, as in "--web: needs
  // a non-empty value".
  if (!applied) error = name + ": " + error;
  return applied;
}

// The caller must make sure that `count` characters follow `pos`: the length is not checked here.
// ParseClockStart does so by calling ClockShape first.
bool Digits(const std::string& text, size_t pos, size_t count, int& out) {
  out = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// `month` must be 1 to 12, as it indexes the table. A century year is a leap year only when 400
// divides it, so 2000 has a 29 February.
int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Checks the length and the separators. What stands in the places marked '#' is left to Digits.
bool ClockShape(const std::string& text) {
  constexpr std::string_view kShape = "####-##-##T##:##:##";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] != '#' && text[i] != kShape[i]) return false;
  }
  return true;
}

// Printed as it stands after the option list. The tokens described here are read in
// key_timeline.cc and the numbers repeat limits set elsewhere, so a change there needs one here.
constexpr std::string_view kKeysHelp =
    "--keys tokens, separated by blanks, in order on a virtual timeline from 0:\n"
    "  g  7  !            that key is typed\n"
    "  \"text\"             each character typed in turn (\\\" and \\\\ inside)\n"
    "  Enter Esc Tab Backspace Space Up Down Left Right Home End PgUp PgDn Ins Del\n"
    "  F1 ... F10 Ctrl-C  that key\n"
    "  key:1C0D           any 16-bit key code in hex (scan code high, character low)\n"
    "  wait:2s  wait:250ms  wait:1.5s\n"
    "                     what follows comes that much later\n"
    "  mouse:DX,DY        the mouse moves by DX, DY units (8 a cell; - left and up)\n"
    "  wheel:up  wheel:down\n"
    "                     one notch of the mouse wheel\n"
    "  press  release  click\n"
    "                     the left button goes down, up, or down and 100 ms later up\n"
    "  click:ROW,COL      with --mouse click: a click at that cell (from 0,0)\n"
    "  dump:FILE          write the screen to FILE at this point (as --dump does)\n"
    "\n"
    "The mouse types keys where the program waits for one: the left button types\n"
    "Enter and each wheel notch one Up or Down. With --mouse motion, moved past a\n"
    "limit it types Up, Down, Left or Right (the pointer then goes back to the\n"
    "centre); with --mouse click its travel types nothing, and a click on a menu\n"
    "item chooses that item. A press and a release that come together both count.\n"
    "\n"
    "In a terminal the colour depth is terminfo's, or direct colour (24-bit) where\n"
    "COLORTERM is truecolor or 24bit; --colors sets it where terminfo undersells\n"
    "the terminal. Glyphs go out in UTF-8 where the locale is UTF-8 or the terminal\n"
    "answers as a UTF-8 one (it is asked where the locale is not); else frames and\n"
    "blocks come from the terminal's line-drawing set, other glyphs from the\n"
    "locale's character set or as the nearest ASCII. --charset utf8 or ascii\n"
    "forces either way.\n"
    "\n"
    "The virtual clock moves only while the program waits. A headless run stops\n"
    "with status 125 and a message when its input has ended while the program\n"
    "waits for a key, after an hour of virtual time, and when the program runs\n"
    "--max-busy-lines lines without waiting (a loop that never waits); the message\n"
    "then names the line.\n"
    "\n"
    "In a terminal, Ctrl-\\ ends any run at once (status 131), and a signal that ends\n"
    "a process ends the run by that signal (status 128 + n), the terminal put back\n"
    "either way. Ctrl-Z (the terminal's suspend character) gives the terminal\n"
    "back to the shell until fg; neither key reaches the program.\n"
    "While the terminal is too small, or the job is stopped, the PC\n"
    "stands still: its clock resumes where it stood, and keys typed while the\n"
    "notice shows are dropped.\n"
    "\n"
    "A dump or recording replaces its file only once it is complete. One that\n"
    "names the script, the program file, a file of drive C: (other than an earlier\n"
    "dump, picture, page or recording) or the file of another option is refused.\n"
    "\n"
    "Exit status: the program's result code; 125 when a headless run stops or a\n"
    "dump cannot be written; 2 for a wrong host option or such a refused file; 1\n"
    "without a terminal and --headless.\n";

// "  --memory KB     conventional memory ..."; an option too long for the column has its
// text on the next line, and a long text without line breaks of its own goes on over
// further lines at the same column, so that every line fits 80 columns.
std::string OptionLine(std::string_view name, std::string_view value_name, std::string_view help) {
  // The help texts start after 18 characters. "  --memory KB" has 13 and is filled up with 5
  // blanks; "  --max-busy-lines N" has 20, so its text goes to the next line.
  constexpr size_t kHelpColumn = 18;
  constexpr size_t kWidth = 80;
  std::string head = "  " + std::string(name);
  if (!value_name.empty()) head += " " + std::string(value_name);
  // At least two blanks before the help, else it starts on a line of its own.
  head += head.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - head.size(), ' ')
                                         : "\n" + std::string(kHelpColumn, ' ');
  // A text with line breaks of its own is laid out already.
  while (help.find('\n') == std::string_view::npos && help.size() > kWidth - 1 - kHelpColumn) {
    // The last blank at or before position 61 ends the piece: 18 + 61 = 79 characters, one short
    // of the width. The blank itself is not printed.
    size_t cut = help.rfind(' ', kWidth - 1 - kHelpColumn);
    if (cut == std::string_view::npos || cut == 0) cut = kWidth - 1 - kHelpColumn;
    head += std::string(help.substr(0, cut)) + "\n" + std::string(kHelpColumn, ' ');
    help.remove_prefix(std::min(help.size(), cut + 1));
  }
  return head + std::string(help) + "\n";
}

}  // namespace

// Builds the text from the top down: title, usage, the program's words, the host options, the
// program's own options and the --keys notes. Empty strings and a null `own` leave their part out,
// together with its punctuation.
std::string HostOptionsHelp(const std::string& program, const std::string& words_synopsis,
                            const std::string& summary, const std::string& words_help,
                            const ProgramOptions* own) {
  std::string text = program + (summary.empty() ? "" : ": " + summary) + "\n";
  text += "usage: " + program + " [host options]";
  // The "[--]" appears only for a program that takes words of its own.
  if (!words_synopsis.empty()) text += " [--] " + words_synopsis;
  text += "\n";
  if (!words_help.empty()) text += words_help + "\n";
  text +=
      "The host options come first; the first word that is not one, or everything\n"
      "after --, is the program's own command line. Its words and the environment\n"
      "reach DOS in code page 437, '?' standing for a character it lacks.\n"
      "\nhost options:\n";
  for (const OptionEntry& entry : kOptions) {
    text += OptionLine(entry.name, entry.value_name, entry.help);
  }
  if (own != nullptr) {
    text += "\n" + std::string(own->heading) + ":\n";
    for (const ProgramOption& option : own->options) {
      // The same layout function serves both lists, so their columns line up.
      text += OptionLine(option.name, option.value_name, option.help);
    }
  }
  return text + "\n" + std::string(kKeysHelp);
}

// The options must be complete by now: the mouse mode and the use of standard output depend on
// several of them.
TerminalConfig TerminalConfigOf(const HostOptions& options) {
  TerminalConfig config;
  config.render.blink = options.blink;
  // Asks MouseModeOf and not `options.mouse`, which is empty when no mouse option was given. Click
  // mode turns on the mouse without motion; motion mode turns on both.
  config.mouse = MouseModeOf(options) != MouseMode::kOff;
  config.mouse_motion = MouseModeOf(options) == MouseMode::kMotion;
  config.charset = options.charset;
  config.depth = options.colors;
  config.stdout_taken = TakesStandardOutput(options);
  return config;
}

// The default depends on --headless, so it is worked out when asked for and not while the options
// are read. That way "--headless" may stand before or after the others.
MouseMode MouseModeOf(const HostOptions& options) {
  return options.mouse.value_or(options.headless ? MouseMode::kMotion : MouseMode::kClick);
}

// The moment must have the exact form YYYY-MM-DDTHH:MM:SS. The result holds the date and the
// microseconds since midnight.
std::optional<ClockStart> ParseClockStart(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // ClockShape must be the first test: it ensures the 19 characters that the fixed positions after
  // it rely on.
  if (!ClockShape(text) || !Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) ||
      !Digits(text, 8, 2, day) || !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) ||
      !Digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  // The month is tested before DaysInMonth is called with it. 2023-02-29 is refused here,
  // 2024-02-29 passes.
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  // 01:02:03 gives (1 * 60 + 2) * 60 + 3 = 3723 seconds. The type is 64 bits wide because a day
  // has 86,400,000,000 microseconds, too many for 32.
  const int64_t seconds = (hour * 60 + minute) * 60 + second;
  return ClockStart{{year, month, day}, seconds * 1000000};
}

// Stops at the first wrong option and returns false with `error` set; `options` then holds what
// was read up to there. Fields are added to or overwritten, not reset, so the caller should pass
// fresh options.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error,
                      const ProgramOptions* own) {
  error.clear();
  int i = 1;
  // ApplyOption leaves `i` on the last word it used, and the step of the loop then moves to the
  // next one.
  for (; i < argc && IsOptionWord(argv[i]); ++i) {
    // "--" looks like an option word too, so it has to be caught before ApplyOption would call it
    // unknown. It is dropped; what follows belongs to the program even when it starts with '-'.
    if (std::string_view(argv[i]) == "--") {
      ++i;
      break;
    }
    if (!ApplyOption(argc, argv, i, options, own, error)) return false;
  }
  // With an argc of 0, `i` would already lie behind the end; the min makes the range empty
  // instead.
  options.words.assign(argv + std::min(i, argc), argv + argc);
  // Checked after the loop because --mouse and --headless may come after --keys. The headless
  // default is motion, so a headless script with click:ROW,COL needs "--mouse click" spelled out.
  if (options.timeline.PlacesPointer() && MouseModeOf(options) != MouseMode::kClick) {
    error = "--keys: click:ROW,COL needs --mouse click (the user's own pointer)";
    return false;
  }
  return true;
}

}  // namespace hosts
