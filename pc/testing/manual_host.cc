/*
 * Runs a machine on virtual time, with input taken from a queue ordered by moment. A machine that
 * idles calls Wait, which either delivers what is already due or moves the clock to the next event
 * or deadline and delivers then. Events act on the machine they are handed, for instance by
 * pushing a key, and may queue more events.
 */
#include "pc/testing/manual_host.h"

#include <algorithm>

#include "pc/testing/memory_drive.h"

namespace pc::testing {

namespace {

constexpr int64_t kTimeLimit = 3600LL * 1000000;  // one virtual hour
constexpr int64_t kTenOClock = 10LL * 3600 * 1000000;

}  // namespace

void ManualHost::KeyAt(int64_t time_us, uint16_t code) {
  At(time_us, [code](Machine& m) { m.PushKey(code); });
}

void ManualHost::At(int64_t time_us, std::function<void(Machine&)> event) {
  events_.emplace(time_us, std::move(event));
}

// Events due are delivered in time order, those at one moment in the order they were
// queued; each is taken off the queue before it runs.
void ManualHost::Wait(Machine& m, int64_t deadline) {
  ++waits;
  // The head of the queue is read afresh each time round, so an event that queues another one
  // already due has it delivered in the same pass.
  const auto deliver_due = [this, &m] {
    bool any = false;
    while (!events_.empty() && events_.begin()->first <= now) {
      std::function<void(Machine&)> event = std::move(events_.begin()->second);
      events_.erase(events_.begin());
      event(m);
      any = true;
    }
    return any;
  };
  // Input that was already due ends the wait with the clock unmoved.
  if (deliver_due()) return;
  if (deadline <= now) return;
  int64_t target = deadline;
  if (!events_.empty()) target = std::min(target, events_.begin()->first);
  // The limit applies to the clock reading reached, not to the length of this one wait.
  if (target == kNoDeadline || target > kTimeLimit) throw Stuck{};
  now = target;
  deliver_due();
}

void ManualHost::MemoryFault(Machine& m, const char* what, uint32_t address) {
  if (on_fault) return on_fault(what, address);
  Host::MemoryFault(m, what, address);
}

MachineConfig TestMachineConfig(MachineConfig config) {
  if (!config.drive) config.drive = std::make_unique<MemoryDrive>();
  // Zero counts as unset, so a start at exactly midnight becomes 10:00:00.
  if (config.start_time_us == 0) config.start_time_us = kTenOClock;
  return config;
}

std::unique_ptr<Machine> MakeTestMachine(ManualHost& host, MachineConfig config) {
  return std::make_unique<Machine>(TestMachineConfig(std::move(config)), host);
}

}  // namespace pc::testing
