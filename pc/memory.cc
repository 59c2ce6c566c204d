// The 1 MiB address space, every access checked.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

void DefaultViolation(const char* what, uint32_t address) {
  std::fprintf(stderr, "emulated PC: %s at %05Xh, outside the machine's memory\n", what,
               static_cast<unsigned>(address));
}

// The one process-wide setting of the PC: hosts install it before any machine runs, to put
// the terminal back before the report. Atomic because a host may set it from its start-up
// while nothing else runs; it is never changed during a run.
std::atomic<ViolationHandler> g_violation_handler{DefaultViolation};

// True when [linear, linear + length) lies inside the address space.
bool Inside(uint32_t linear, uint32_t length) {
  return linear <= kMemorySize && length <= kMemorySize - linear;
}

}  // namespace

void SetViolationHandler(ViolationHandler handler) {
  g_violation_handler.store(handler != nullptr ? handler : DefaultViolation);
}

void MemoryViolation(const char* what, uint32_t address) {
  g_violation_handler.load()(what, address);
  std::abort();
}

uint8_t Machine::Read8(uint32_t linear) const {
  if (!Inside(linear, 1)) MemoryViolation("read", linear);
  return impl_->memory[linear];
}

uint16_t Machine::Read16(uint32_t linear) const {
  if (!Inside(linear, 2)) MemoryViolation("read", linear);
  return static_cast<uint16_t>(impl_->memory[linear] | (impl_->memory[linear + 1] << 8));
}

void Machine::Write8(uint32_t linear, uint8_t value) {
  if (!Inside(linear, 1)) MemoryViolation("write", linear);
  impl_->memory[linear] = value;
}

void Machine::Write16(uint32_t linear, uint16_t value) {
  if (!Inside(linear, 2)) MemoryViolation("write", linear);
  impl_->memory[linear] = static_cast<uint8_t>(value);
  impl_->memory[linear + 1] = static_cast<uint8_t>(value >> 8);
}

std::span<uint8_t> Machine::Bytes(uint32_t linear, uint32_t length) {
  if (!Inside(linear, length)) MemoryViolation("block access", linear);
  return std::span<uint8_t>(impl_->memory.get(), kMemorySize).subspan(linear, length);
}

std::span<const uint8_t> Machine::Bytes(uint32_t linear, uint32_t length) const {
  if (!Inside(linear, length)) MemoryViolation("block access", linear);
  return std::span<const uint8_t>(impl_->memory.get(), kMemorySize).subspan(linear, length);
}

}  // namespace pc
