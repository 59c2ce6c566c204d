/*
 * Plays a timeline of keys and screen dumps to a machine on a simulated clock, which Wait moves
 * straight to the next event or deadline. Deliver passes input on at once but queues dumps, which
 * WriteReadyDumps writes when the program has taken the keys before them. Busy limits how long a
 * program may run without waiting, and End writes the dumps still left.
 */
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "hosts/pictures/screen_files.h"
#include "pc/cp437.h"

namespace hosts {

HeadlessHost::HeadlessHost(KeyTimeline timeline, std::string* errors, int64_t max_busy_lines,
                           PictureOptions pictures)
    : events_(std::move(timeline.events)),
      errors_(errors),
      max_busy_lines_(max_busy_lines),
      pictures_(pictures) {}

namespace {

constexpr int64_t kRetraceMicros = 1000000 / 70;

}  // namespace

void HeadlessHost::Attach(pc::Machine& m) {
  DeliverDue(m);
  last_frame_ = now_;
}

void HeadlessHost::Wait(pc::Machine& m, int64_t deadline) {
  last_frame_ = now_;
  Presented(m);
  WriteReadyDumps(m);
  // A deadline already reached leaves the clock and the busy count alone, so polling does not
  // reset Busy's limit.
  if (deadline <= now_) {
    DeliverDue(m);
    return;
  }
  busy_lines_ = 0;  // the clock moves below
  for (;;) {
    const int64_t target = std::min(deadline, NextEventPlace());
    // With no deadline and no event left, nothing could ever end this wait.
    if (target == pc::kNoDeadline) {
      throw HostStop{kHeadlessStopStatus, kInputEndedMessage, false, true};
    }
    if (target > kHeadlessTimeLimitMicros) throw HostStop{kHeadlessStopStatus, kTimeLimitMessage};
    now_ = target;
    const bool input = DeliverDue(m);
    WriteReadyDumps(m);
    // Input ends the wait early; a dump alone does not, and the loop moves on to the next event.
    if (target == deadline || input) return;
  }
}

void HeadlessHost::End(pc::Machine& m) {
  // Queued dumps precede the undelivered ones in the timeline, so this order keeps theirs. All
  // show the final screen, and leftover input is dropped.
  for (const PendingDump& dump : pending_) Write(m, dump.file);
  pending_.clear();
  for (; next_event_ < events_.size(); ++next_event_) {
    const TimelineEvent& event = events_[next_event_];
    if (event.action == TimelineAction::kDump) Write(m, event.file);
  }
}

void HeadlessHost::Busy(pc::Machine& m) {
  if (now_ - last_frame_ >= kRetraceMicros) {
    last_frame_ = now_;
    Presented(m);
  }
  // With a limit of 3, three calls return and the fourth throws.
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
    // Deliver stands left of the || so that it runs even after input is already true; swapped,
    // later events would be skipped.
    input = Deliver(m, events_[next_event_]) || input;
  }
  return input;
}

bool HeadlessHost::Deliver(pc::Machine& m, const TimelineEvent& event) {
  if (event.action == TimelineAction::kDump) {
    pending_.push_back({event.file, keys_accepted_});
    return false;
  }
  // A refused key is not counted, as it would make later dumps look ready too soon.
  if (DeliverInput(m, event.input) && event.input.kind == InputEvent::Kind::kKey) {
    ++keys_accepted_;
  }
  return true;
}

// The keys accepted before a dump leave the buffer in order, so once as many keys have
// been taken as were accepted before it, all of them have.
void HeadlessHost::WriteReadyDumps(pc::Machine& m) {
  // With 3 keys accepted and 1 waiting, 2 are taken: dumps queued after 2 keys or fewer are
  // written, one queued after 3 stays.
  const int taken = keys_accepted_ - m.keys_waiting();
  const auto ready = std::ranges::find_if(
      pending_, [taken](const PendingDump& dump) { return dump.keys_before > taken; });
  for (auto it = pending_.begin(); it != ready; ++it) Write(m, it->file);
  pending_.erase(pending_.begin(), ready);
}

void HeadlessHost::Write(pc::Machine& m, const std::string& file) {
  std::string error;
  if (WriteScreenFile(m, file, pictures_, error)) return;
  const std::string line = "headless: " + pc::ShowableText(error) + "\n";
  if (errors_ != nullptr) {
    *errors_ += line;
  } else {
    std::fputs(line.c_str(), stderr);
  }
  // A failed dump is recorded here and the run goes on.
  output_failed_ = true;
}

}  // namespace hosts
