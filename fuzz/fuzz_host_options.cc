// The host options on arbitrary argument vectors, read as studymenu and diskintro read them
// (the host options alone) and as scriptrt does (with its script author's options). The
// input is the words after the program's name, separated by NUL bytes (at most 64 of
// them). Promises, for both readings:
// - a result or a refusal, never both: parsed, the error is empty; refused, the error
//   names an option word of the vector;
// - a result holds only what the options allow (--memory 64 to 640, a clock the --clock
//   text reads as, the timeline the --keys text reads as, a positive busy limit);
// - the program's words are a tail of the vector, and the options before them mean the same
//   alone, and with "--" and the words behind them;
// - a program's own options change nothing else: a vector the host options alone take is
//   read the same with scriptrt's options besides, none of them given.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosts/headless/key_timeline.h"
#include "hosts/host_options.h"
#include "pc/cp437.h"
#include "programs/scriptrt/author_options.h"

namespace {

constexpr size_t kMaxWords = 64;

struct Parsed {
  bool ok = false;
  hosts::HostOptions options;
  scriptrt::AuthorOptions author;
  std::string error;
};

// Parses `words` behind a program name, with scriptrt's options when `author`.
Parsed Parse(const std::vector<std::string>& words, bool author) {
  std::vector<std::string> copies = words;  // the parser may keep no pointer into them
  std::vector<char*> argv;
  std::string program = "prog";
  argv.push_back(program.data());
  for (std::string& w : copies) argv.push_back(w.data());
  argv.push_back(nullptr);
  Parsed p;
  const hosts::ProgramOptions table = scriptrt::AuthorOptionTable(p.author);
  p.ok = hosts::ParseHostOptions(static_cast<int>(argv.size() - 1), argv.data(), p.options, p.error,
                                 author ? &table : nullptr);
  return p;
}

bool SameAuthor(const scriptrt::AuthorOptions& a, const scriptrt::AuthorOptions& b) {
  return a.check == b.check && a.strict == b.strict && a.format == b.format &&
         a.extract == b.extract && a.watch == b.watch && a.from == b.from;
}

bool SameTimeline(const hosts::KeyTimeline& a, const hosts::KeyTimeline& b) {
  return std::ranges::equal(a.events, b.events, [](const auto& x, const auto& y) {
    return x.at_us == y.at_us && x.action == y.action && x.input == y.input && x.file == y.file;
  });
}

// The options' meaning, the program's words aside.
bool SameOptions(const hosts::HostOptions& a, const hosts::HostOptions& b) {
  return a.headless == b.headless && a.keys == b.keys && SameTimeline(a.timeline, b.timeline) &&
         a.dump_files == b.dump_files && a.clock == b.clock && a.mono == b.mono &&
         a.mouse == b.mouse && a.memory_kb == b.memory_kb && a.drive == b.drive &&
         a.max_busy_lines == b.max_busy_lines && a.trace == b.trace && a.blink == b.blink &&
         a.warn == b.warn && a.charset == b.charset && a.record_files == b.record_files &&
         a.idle_time_limit_us == b.idle_time_limit_us && a.help == b.help &&
         a.version == b.version && a.colors == b.colors && a.web_file == b.web_file &&
         a.with_folders == b.with_folders && a.own_given == b.own_given;
}

bool Same(const Parsed& a, const Parsed& b) {
  return SameOptions(a.options, b.options) && SameAuthor(a.author, b.author);
}

void CheckValues(const hosts::HostOptions& o) {
  if (o.memory_kb < pc::kMinMemoryKb || o.memory_kb > pc::kMaxMemoryKb) {
    fuzz::Fail("memory of " + std::to_string(o.memory_kb) + " KB");
  }
  if (o.max_busy_lines < 1) fuzz::Fail("a busy limit below 1");
  if (o.idle_time_limit_us < 0) fuzz::Fail("a negative idle time limit");
  if (o.clock.has_value() != o.clock_start.has_value()) fuzz::Fail("a clock without its moment");
  if (o.clock) {
    const std::optional<hosts::ClockStart> again = hosts::ParseClockStart(*o.clock);
    if (!again || again->time_us != o.clock_start->time_us ||
        again->date.year != o.clock_start->date.year ||
        again->date.day != o.clock_start->date.day ||
        again->date.month != o.clock_start->date.month) {
      fuzz::Fail("a clock that its text does not give");
    }
  }
  hosts::KeyTimeline timeline;
  std::string error;
  if (!hosts::ParseKeyTimeline(o.keys, timeline, error) || !SameTimeline(timeline, o.timeline)) {
    fuzz::Fail("a timeline that its --keys text does not give");
  }
}

bool NamesAnOption(const std::string& error, const std::vector<std::string>& words) {
  return std::ranges::any_of(words, [&error](const std::string& w) {
    const std::string name = w.substr(0, w.find('='));
    return w.size() > 1 && w[0] == '-' && !name.empty() && error.find(name) != std::string::npos;
  });
}

// The promises of one reading of `words`; the result.
Parsed CheckReading(const std::vector<std::string>& words, bool author) {
  const Parsed parsed = Parse(words, author);
  if (!parsed.ok) {
    if (parsed.error.empty()) fuzz::Fail("refused without a message");
    if (!NamesAnOption(parsed.error, words)) {
      fuzz::Fail("a refusal naming no option: " + pc::ShowableText(parsed.error));
    }
    return parsed;
  }
  if (!parsed.error.empty()) fuzz::Fail("parsed, with an error: " + parsed.error);
  CheckValues(parsed.options);

  const std::vector<std::string>& tail = parsed.options.words;
  if (tail.size() > words.size() ||
      !std::equal(tail.begin(), tail.end(), words.end() - tail.size())) {
    fuzz::Fail("the program's words are not the vector's tail");
  }
  const std::vector<std::string> head(words.begin(), words.end() - tail.size());
  const Parsed alone = Parse(head, author);
  if (!alone.ok || !alone.options.words.empty() || !Same(alone, parsed)) {
    fuzz::Fail("the options without the program's words read otherwise");
  }
  if (head.empty() || head.back() != "--") {
    std::vector<std::string> separated = head;
    separated.push_back("--");
    separated.insert(separated.end(), tail.begin(), tail.end());
    const Parsed with = Parse(separated, author);
    if (!with.ok || with.options.words != tail || !Same(with, parsed)) {
      fuzz::Fail("the options with \"--\" before the program's words read otherwise");
    }
  }
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  for (size_t start = 0; start < input.size() && words.size() < kMaxWords;) {
    const size_t end = std::min(input.find('\0', start), input.size());
    words.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  const Parsed host = CheckReading(words, false);
  const Parsed with_author = CheckReading(words, true);
  if (host.ok && (!with_author.ok || !Same(host, with_author) ||
                  host.options.words != with_author.options.words)) {
    fuzz::Fail("scriptrt's own options change how the host options read");
  }
  return 0;
}
