// The whole interpreter on an arbitrary script image and key timeline, headless on the
// virtual clock with every module linked. Input sections (fuzz_support.h): options (the
// memory size; flags: 1 monochrome, 2 no mouse, 4 no end line added, 8 and 16 the
// command-line words, 32 a clock ten seconds before midnight, 64 the user's own pointer
// as under --mouse click, whose click:ROW,COL tokens place it), the script's stored lines
// (each ended by NUL, as in the image), the key timeline in the --keys syntax (dump tokens
// are dropped; a timeline that does not parse gives no input). A run ends with the
// program, with the headless host's stop, or at the bounds on lines executed and on waits.
// The emulated PC aborts on any access outside its memory, the library's checks on a
// screen write past the text page; afterwards DOS's memory chain must be whole and the
// return stack within its limit.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_timeline.h"
#include "pc/testing/memory_drive.h"
#include "runtime/core/run.h"

namespace {

using fuzz::Bytes;

constexpr uint32_t kLineLimit = 3000;
constexpr int kWaitLimit = 3000;
constexpr int64_t kTenOClock = int64_t{10} * 3600 * 1000000;
constexpr int64_t kNearMidnight = (int64_t{24} * 3600 - 10) * 1000000;
constexpr uint8_t kEndLine[] = {'Q', 'U', 'I', 'T', 0};

// The headless host with bounds on the program's waits and on the lines it runs (the loop
// tells the host of each line, Host::Busy), so that a script that animates, pauses or
// jumps in a loop ends in bounded time.
class BoundedHost : public hosts::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void Wait(pc::Machine& m, int64_t deadline) override {
    if (++waits_ > kWaitLimit) throw pc::HostStop{0, "fuzz: wait limit"};
    HeadlessHost::Wait(m, deadline);
  }
  void Busy(pc::Machine& m) override {
    if (++lines_ > kLineLimit) throw pc::HostStop{0, "fuzz: line limit"};
    HeadlessHost::Busy(m);
  }

 private:
  int waits_ = 0;
  uint32_t lines_ = 0;
};

std::string Numbered(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "Line " + std::to_string(i) + " of the text\r\n";
  return text;
}

std::string AllBytes() {
  std::string text;
  for (int b = 0; b < 256; ++b) text.push_back(static_cast<char>(b));
  return text;
}

// Small stand-ins for the files the project's scripts and fixtures name.
std::unique_ptr<pc::Drive> Drive() {
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  drive->AddFile("A.TXT", Numbered(40));
  drive->AddFile("STUDY30.TXT", Numbered(30));
  drive->AddFile("CRLF.TXT", "one\r\ntwo\r\nthree\r\n");
  drive->AddFile("LF.TXT", "one\ntwo\nthree\n");
  drive->AddFile("CR.TXT", "one\rtwo\rthree\r");
  drive->AddFile("WIDE.TXT", std::string(300, 'w') + "\r\n" + std::string(90, 'v'));
  drive->AddFile("BINARY.DAT", AllBytes() + AllBytes());
  drive->AddFile("EMPTY.TXT", "");
  drive->AddFile("SUB/B.TXT", "one\rtwo\nthree\r\n\tfour\x1A");
  for (const char* tag : {"1", "2", "7", "A"}) {
    drive->AddFile(std::string("ORVELIN.QZ") + tag,
                   "Study " + std::string(tag) + "\r\n" + Numbered(30));
  }
  drive->AddDirectory("NOTES");
  return drive;
}

const std::vector<std::string>& Words(uint8_t choice) {
  static const std::vector<std::vector<std::string>> kWords = {
      {}, {"m"}, {"7"}, {"start", "two words", "%1"}};
  return kWords[choice % kWords.size()];
}

pc::MachineConfig Config(uint8_t memory, uint8_t flags) {
  pc::MachineConfig config;
  config.memory_kb = fuzz::MemoryKbFor(memory);
  config.mono = (flags & 1) != 0;
  config.mouse = (flags & 2) == 0;
  config.pointer = (flags & 0x40) != 0 ? pc::PointerKind::kUsers : pc::PointerKind::kPushed;
  config.drive = Drive();
  config.program_path = "C:\\STUDY\\MENU.EXE";
  config.environment = {"PATH=C:\\DOS", "PROMPT=$P$G", "COMSPEC=C:\\COMMAND.COM", "STUDY=7"};
  config.words = Words(static_cast<uint8_t>(flags >> 3));
  // Ten in the morning, or ten seconds before midnight, where time-outs wrap.
  config.start_time_us = (flags & 0x20) != 0 ? kNearMidnight : kTenOClock;
  return config;
}

hosts::KeyTimeline Timeline(Bytes keys) {
  hosts::KeyTimeline timeline;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(keys.data()), keys.size());
  if (!hosts::ParseKeyTimeline(text, timeline, error)) return {};
  std::erase_if(timeline.events, [](const hosts::TimelineEvent& e) {
    return e.action == hosts::TimelineAction::kDump;
  });
  return timeline;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<Bytes> s = fuzz::SplitSections({data, size}, 3);
  const uint8_t memory = s[0].size() > 0 ? s[0][0] : 0;
  const uint8_t flags = s[0].size() > 1 ? s[0][1] : 0;
  std::vector<uint8_t> lines(s[1].begin(), s[1].end());
  if ((flags & 4) == 0) {
    if (!lines.empty() && lines.back() != 0) lines.push_back(0);
    lines.insert(lines.end(), std::begin(kEndLine), std::end(kEndLine));
  }
  std::string errors;
  BoundedHost host(Timeline(s[2]), &errors);
  size_t image_size = 0;
  const std::unique_ptr<uint8_t[]> image = fuzz::MakeImage(lines, image_size);
  rt::ProgramRun run(fuzz::FullProgram({image.get(), image_size}), Config(memory, flags), host);
  host.Attach(run.machine());
  run.Run();
  if (run.state().return_stack.size() > static_cast<size_t>(rt::kReturnStackLimit)) {
    fuzz::Fail("the return stack grew past its limit");
  }
  if (!fuzz::ArenaIntact(run.machine())) fuzz::Fail("DOS's memory chain is broken");
  return 0;
}
