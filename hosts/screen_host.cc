/*
 * Routes memory faults and ordinary ends through one guarded Finish, and forwards presented
 * screens while a sink is attached.
 */
#include "hosts/screen_host.h"

#include <cstdio>

#include "pc/cp437.h"

namespace hosts {

void ScreenHost::MemoryFault(pc::Machine& m, const char* what, uint32_t address) {
  Finish(m);
  std::fprintf(stderr, "%s: memory fault: %s at %05Xh\n", pc::ShowableText(program_name_).c_str(),
               what, static_cast<unsigned>(address));
}

void ScreenHost::Finish(pc::Machine& m) {
  if (finished_) return;
  // Set before End, so that a nested call returns at once.
  finished_ = true;
  End(m);
  EndFrames(m);
}

void ScreenHost::EndFrames(const pc::Machine& m) {
  if (sink_ == nullptr) return;
  FrameSink* const sink = sink_;
  // Detached before Last, so that a screen presented from within it is not forwarded.
  sink_ = nullptr;
  sink->Last(m, NowMicros());
}

void ScreenHost::Presented(const pc::Machine& m) {
  if (sink_ != nullptr) sink_->Frame(m, NowMicros());
}

}  // namespace hosts
