#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <utility>

#include "hosts/screen_dump.h"
#include "pc/cp437.h"

namespace hosts {

HeadlessHost::HeadlessHost(KeyTimeline timeline, std::ostream& errors, int64_t max_busy_lines)
    : events_(std::move(timeline.events)), errors_(errors), max_busy_lines_(max_busy_lines) {}

void HeadlessHost::Attach(pc::Machine& m) { DeliverDue(m); }

void HeadlessHost::Wait(pc::Machine& m, int64_t deadline) {
  WriteReadyDumps(m);
  if (deadline <= now_) {
    DeliverDue(m);
    return;
  }
  busy_lines_ = 0;  // the clock moves below
  for (;;) {
    const int64_t target = std::min(deadline, NextEventPlace());
    if (target == pc::kNoDeadline) {
      throw HostStop{kHeadlessStopStatus, kInputEndedMessage};
    }
    if (target > kHeadlessTimeLimitMicros) throw HostStop{kHeadlessStopStatus, kTimeLimitMessage};
    now_ = target;
    const bool input = DeliverDue(m);
    WriteReadyDumps(m);
    if (target == deadline || input) return;
  }
}

void HeadlessHost::Finish(pc::Machine& m) {
  for (const PendingDump& dump : pending_) Write(m, dump.file);
  pending_.clear();
  for (; next_event_ < events_.size(); ++next_event_) {
    const TimelineEvent& event = events_[next_event_];
    if (event.action == TimelineAction::kDump) Write(m, event.file);
  }
}

void HeadlessHost::Busy(pc::Machine&) {
  if (++busy_lines_ <= max_busy_lines_) return;
  throw HostStop{kHeadlessStopStatus,
                 "headless: " + std::to_string(max_busy_lines_) + " lines without a wait", true};
}

int64_t HeadlessHost::NextEventPlace() const {
  return next_event_ < events_.size() ? events_[next_event_].at_us : pc::kNoDeadline;
}

// Delivers every event whose place the clock has reached; true when one was input.
bool HeadlessHost::DeliverDue(pc::Machine& m) {
  bool input = false;
  for (; next_event_ < events_.size() && events_[next_event_].at_us <= now_; ++next_event_) {
    input = Deliver(m, events_[next_event_]) || input;
  }
  return input;
}

bool HeadlessHost::Deliver(pc::Machine& m, const TimelineEvent& event) {
  switch (event.action) {
    case TimelineAction::kKey:
      if (m.PushKey(event.key)) ++keys_accepted_;
      return true;
    case TimelineAction::kMouseMove:
      m.MouseMove(event.dx, event.dy);
      return true;
    case TimelineAction::kButton:
      m.MouseButton(event.down);
      return true;
    case TimelineAction::kWheel:
      m.MouseWheel(event.dy);
      return true;
    case TimelineAction::kDump:
      pending_.push_back({event.file, keys_accepted_});
      return false;
  }
  return false;
}

// The keys accepted before a dump leave the buffer in order, so once as many keys have
// been taken as were accepted before it, all of them have.
void HeadlessHost::WriteReadyDumps(pc::Machine& m) {
  const int taken = keys_accepted_ - m.keys_waiting();
  const auto ready = std::ranges::find_if(
      pending_, [taken](const PendingDump& dump) { return dump.keys_before > taken; });
  for (auto it = pending_.begin(); it != ready; ++it) Write(m, it->file);
  pending_.erase(pending_.begin(), ready);
}

void HeadlessHost::Write(pc::Machine& m, const std::string& file) {
  std::string error;
  if (WriteDump(m, file, error)) return;
  errors_ << pc::ShowableText("headless: " + error) << '\n';
  output_failed_ = true;
}

}  // namespace hosts
