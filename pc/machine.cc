// Power-on: the machine's record, then each piece of firmware and DOS in the order a PC
// brings them up.
#include "pc/machine.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "pc/machine_impl.h"

namespace pc {

Machine::Impl::Impl(Machine& machine, Host& host_in, MachineConfig config_in)
    : m(machine),
      host(host_in),
      config(std::move(config_in)),
      memory(static_cast<uint8_t*>(std::calloc(kMemorySize, 1))) {
  if (memory == nullptr) throw std::bad_alloc();
  // Clamped before any firmware is set up: 32 becomes 64, 1024 becomes 640.
  config.memory_kb = std::clamp(config.memory_kb, kMinMemoryKb, kMaxMemoryKb);
}

Machine::Machine(MachineConfig config, Host& host)
    : host_(host), impl_(std::make_unique<Impl>(*this, host, std::move(config))) {
  Impl& s = *impl_;
  // Each vector takes four bytes, offset first: INT 21h lies at 84h and 86h. All start at the IRET
  // address, which RegisterHandler never hands out, so an interrupt without a handler does
  // nothing. This must precede the Init calls, whose vectors it would overwrite.
  for (uint32_t n = 0; n < 256; ++n) {
    Write16(n * 4, kIretOffset);
    Write16(n * 4 + 2, kBiosSegment);
  }
  InitVideo(s);
  InitKeyboard(s);
  InitClock(s);
  InitMouse(s);
  InitDos(s);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Machine::~Machine() = default;

uint16_t Machine::PspSegment() const { return impl_->psp; }

bool Machine::mouse_present() const { return impl_->config.mouse; }

uint8_t Machine::border() const { return impl_->border; }

uint64_t Machine::speaker_clicks() const { return impl_->speaker_clicks; }

void Machine::AddWatch(unsigned watch_bits) { impl_->watched |= watch_bits; }

}  // namespace pc
