// The 1 MiB address space, every access checked.
#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

// True when [linear, linear + length) lies inside the address space.
bool Inside(uint32_t linear, uint32_t length) {
  // The length is compared with the room left after `linear`, because `linear + length` could wrap
  // in 32 bits: FFFFFFF0h + 20h comes to 10h and would pass. The first test has to stay first,
  // since it keeps the subtraction from going below zero. A length of 0 at exactly kMemorySize
  // passes.
  return linear <= kMemorySize && length <= kMemorySize - linear;
}

}  // namespace

void Host::MemoryFault(Machine&, const char* what, uint32_t address) {
  std::fprintf(stderr, "emulated PC: %s at %05Xh, outside the machine's memory\n", what,
               static_cast<unsigned>(address));
}

// The accessors go on to touch memory after this call, so it must not come back: a host may leave
// by throwing, and if it returns, the abort ends the process.
void MemoryFault(const Machine::Impl& s, const char* what, uint32_t address) {
  s.host.MemoryFault(s.m, what, address);
  std::abort();
}

uint8_t Machine::Read8(uint32_t linear) const {
  if (!Inside(linear, 1)) MemoryFault(*impl_, "read", linear);
  return impl_->memory[linear];
}

uint16_t Machine::Read16(uint32_t linear) const {
  if (!Inside(linear, 2)) MemoryFault(*impl_, "read", linear);
  // Low byte first, the PC's order: 34h followed by 12h reads as 1234h. Odd addresses need no
  // special case.
  return static_cast<uint16_t>(impl_->memory[linear] | (impl_->memory[linear + 1] << 8));
}

void Machine::Write8(uint32_t linear, uint8_t value) {
  if (!Inside(linear, 1)) MemoryFault(*impl_, "write", linear);
  impl_->memory[linear] = value;
}

void Machine::Write16(uint32_t linear, uint16_t value) {
  if (!Inside(linear, 2)) MemoryFault(*impl_, "write", linear);
  impl_->memory[linear] = static_cast<uint8_t>(value);
  impl_->memory[linear + 1] = static_cast<uint8_t>(value >> 8);
}

std::span<uint8_t> Machine::Bytes(uint32_t linear, uint32_t length) {
  if (!Inside(linear, length)) MemoryFault(*impl_, "block access", linear);
  // The span views the machine's own memory, so writes through it change that memory with no
  // further check here.
  return std::span<uint8_t>(impl_->memory.get(), kMemorySize).subspan(linear, length);
}

std::span<const uint8_t> Machine::Bytes(uint32_t linear, uint32_t length) const {
  if (!Inside(linear, length)) MemoryFault(*impl_, "block access", linear);
  return std::span<const uint8_t>(impl_->memory.get(), kMemorySize).subspan(linear, length);
}

}  // namespace pc
