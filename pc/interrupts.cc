// Interrupts, far calls and ports: how a program reaches the firmware and the hardware.
#include <utility>

#include "pc/machine.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr uint16_t kFirstHandlerOffset = 0x0010;

}  // namespace

bool RunService(std::span<const ServiceEntry> table, uint8_t function, Machine::Impl& s, Regs& r) {
  for (const ServiceEntry& e : table) {
    if (e.function != function) continue;
    e.run(s, r);
    return true;
  }
  return false;
}

void InstallVector(Machine::Impl& s, uint8_t n, uint16_t segment, InterruptHandler handler) {
  const FarPtr at = s.m.RegisterHandler(segment, std::move(handler));
  s.m.Write16(n * 4u, FarOffset(at));
  s.m.Write16(n * 4u + 2, FarSegment(at));
}

void Machine::Int(uint8_t n, Regs& r) {
  UpdateTickCount(*impl_);
  CallFar(MakeFar(Read16(n * 4u + 2), Read16(n * 4u)), r);
}

// An address with no host code behind it acts as an IRET: nothing happens.
void Machine::CallFar(FarPtr address, Regs& r) {
  const auto it = impl_->handlers.find(address);
  if (it != impl_->handlers.end()) it->second(*this, r);
}

// Offsets are handed out upwards; after FFFFh the segment has no room left, which only
// a runaway caller can reach.
FarPtr Machine::RegisterHandler(uint16_t segment, InterruptHandler handler) {
  uint16_t& next =
      impl_->next_handler_offset.try_emplace(segment, kFirstHandlerOffset).first->second;
  FarPtr at = 0;
  do {
    if (next == 0) MemoryFault(*impl_, "no free handler address in segment", Linear(segment, 0));
    at = MakeFar(segment, next++);
  } while (impl_->handlers.contains(at) || at == MakeFar(kBiosSegment, kIretOffset));
  impl_->handlers.emplace(at, std::move(handler));
  return at;
}

uint8_t Machine::In(uint16_t port) {
  if (port == kSpeakerPort) return impl_->speaker_port;
  const uint16_t status =
      impl_->config.mono ? kMonoCrtPort + kCrtStatusOffset : kColourCrtPort + kCrtStatusOffset;
  if (port == status) return ReadCrtStatusPort(*impl_);
  return 0xFF;  // no device answers
}

void Machine::Out(uint16_t port, uint8_t value) {
  if (port != kSpeakerPort) return;
  if (((impl_->speaker_port ^ value) & kSpeakerData) != 0) ++impl_->speaker_clicks;
  impl_->speaker_port = value;
}

}  // namespace pc
