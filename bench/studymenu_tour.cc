/*
 * Builds a timed key script that walks studymenu through its studies, and runs that program
 * headless in this process. The script grows by one key at a time: a run with the keys so far
 * shows at what virtual time the program has used them up, and the next key is placed just after
 * that. Every such run starts again from the beginning, so a tour of 61 keys takes 62 runs, the
 * last to confirm a normal end.
 */
#include "bench/studymenu_tour.h"

#include "programs/studymenu/studymenu_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/host_options.h"
#include "hosts/machine_setup.h"
#include "hosts/run_on_host.h"

namespace bench {

namespace {

constexpr char kClock[] = "1994-03-05T10:00:00";
constexpr int64_t kReactionMicros = 1000;
constexpr const char* kStudyLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
constexpr const char* kStudyPages[] = {"PgDn", "PgDn", "End", "Home", "Esc"};

// The keys of the tour in order: each study chosen by its letter and paged through, then q.
std::vector<std::string> TourKeys() {
  std::vector<std::string> keys;
  for (const char* letter : kStudyLetters) {
    keys.emplace_back(letter);
    for (const char* page : kStudyPages) keys.emplace_back(page);
  }
  keys.emplace_back("q");
  return keys;
}

// "wait:1234.567ms".
std::string WaitToken(int64_t micros) {
  char text[48];
  // The remainder is padded to three digits: 5007 microseconds give "wait:5.007ms", where an
  // unpadded 7 would read as 5.7 ms.
  std::snprintf(text, sizeof text, "wait:%lld.%03lldms", static_cast<long long>(micros / 1000),
                static_cast<long long>(micros % 1000));
  return text;
}

// The studymenu run with `options`, as the program entry runs it; its messages are not
// said, but returned.
HeadlessResult Interpret(const hosts::HostOptions& options, pc::MachineConfig config) {
  std::string dump_errors;
  hosts::HeadlessHost host(options.timeline, &dump_errors);
  hosts::HeldStderr err(false);
  const hosts::RunOutcome outcome = hosts::RunOnHost(
      host, AssembleStudymenu(), std::move(config),
      {&options, "studymenu", &err, [&host](pc::Machine& m, hosts::RunOutcome& run) {
         host.Finish(m);
         return run.end;
       }});
  return {outcome.end.status, outcome.end.message, host.NowMicros()};
}

}  // namespace

std::string StudiesDirectory() {
  const char* source = std::getenv("TEXTSTAGE_SOURCE_DIR");
  // The environment variable wins over the path compiled in; set but empty, it still counts and
  // leaves a relative path.
  const std::filesystem::path root = source != nullptr ? source : TEXTSTAGE_SOURCE_DIR;
  return (root / "programs" / "studymenu" / "studies").string();
}

HeadlessResult RunStudymenuHeadless(const std::string& keys, const std::string& studies,
                                    const std::string& record_file) {
  std::vector<std::string> words = {"studymenu", "--headless", "--clock", kClock,
                                    "--drive",   studies,      "--keys",  keys};
  if (!record_file.empty()) words.insert(words.end(), {"--record", record_file});
  // The pointers lead into the strings of `words`, which must neither change nor go away while
  // `argv` is in use. The closing null is not part of the count passed on.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  hosts::HostOptions options;
  pc::MachineConfig config;
  std::string error;
  if (!hosts::ParseHostOptions(static_cast<int>(words.size()), argv.data(), options, error) ||
      !hosts::MakeMachineConfig(options, options.words,
                                std::filesystem::path(studies) / "studymenu", config, error)) {
    throw std::runtime_error(error);
  }
  return Interpret(options, std::move(config));
}

Tour BuildTour(const std::string& studies) {
  Tour tour;
  int64_t last = 0;
  for (const std::string& key : TourKeys()) {
    const HeadlessResult waiting = RunStudymenuHeadless(tour.keys, studies);
    if (waiting.message != hosts::kInputEndedMessage) {
      throw std::runtime_error("studymenu did not wait for the tour's key " + key);
    }
    // Times here count from the start of the run, but a wait token counts from the key before. If
    // input ends at 2000000 and then at 2001500, the keys fall at 2001000 and 2002500, and the
    // tokens are "wait:2001.000ms" and "wait:1.500ms".
    const int64_t at = waiting.virtual_micros + kReactionMicros;
    if (!tour.keys.empty()) tour.keys += ' ';
    tour.keys += WaitToken(at - last);
    tour.keys += ' ';
    tour.keys += key;
    last = at;
  }
  const HeadlessResult end = RunStudymenuHeadless(tour.keys, studies);
  if (end.status != 0 || !end.message.empty()) {
    throw std::runtime_error("the tour did not end with status 0: " + end.message);
  }
  tour.virtual_micros = end.virtual_micros;
  return tour;
}

}  // namespace bench
