// The keyboard BIOS (INT 16h) and its buffer in the data area: 16 words at 0040:001Eh,
// head and tail offsets at 1Ah and 1Ch; one slot stays empty, so it holds 15 keys.
#include "pc/machine.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

struct Ring {
  uint16_t head, tail;
};

// Head and tail as stored; a program that scribbled over them gets an empty buffer back
// instead of reads outside it.
Ring ReadRing(const Machine::Impl& s) {
  Ring ring{s.m.Read16(Bda(kBdaKeyboardHead)), s.m.Read16(Bda(kBdaKeyboardTail))};
  const auto valid = [](uint16_t p) {
    return p >= kBdaKeyboardBuffer && p < kBdaKeyboardBufferEnd && (p & 1) == 0;
  };
  if (!valid(ring.head) || !valid(ring.tail)) ring = {kBdaKeyboardBuffer, kBdaKeyboardBuffer};
  return ring;
}

uint16_t Advance(uint16_t p) {
  p = static_cast<uint16_t>(p + 2);
  return p == kBdaKeyboardBufferEnd ? kBdaKeyboardBuffer : p;
}

// Function 00h: the BIOS waits for a key. The PC idles between looks, so the host sleeps
// until input comes.
// Only an empty buffer is something to wait on: a program that found a key will take it,
// and the keys behind it must not wait for new input.
void NoteKeyboardLook(Machine::Impl& s, bool found) {
  s.unseen_input &= ~kWatchKeyboard;
  if (!found) s.watched |= kWatchKeyboard;
}

void ReadKeyService(Machine::Impl& s, Regs& r) {
  for (;;) {
    s.host.TakeInput(s.m);
    const std::optional<uint16_t> key = FirstKey(s);
    NoteKeyboardLook(s, key.has_value());
    if (key) {
      DropFirstKey(s);
      r.ax = *key;
      return;
    }
    s.m.Idle();
  }
}

void PeekKeyService(Machine::Impl& s, Regs& r) {
  s.host.TakeInput(s.m);
  const std::optional<uint16_t> key = FirstKey(s);
  NoteKeyboardLook(s, key.has_value());
  r.zero = !key;
  if (key) r.ax = *key;
}

void ShiftFlagsService(Machine::Impl& s, Regs& r) { r.set_al(s.m.Read8(Bda(kBdaShiftFlags))); }

constexpr ServiceEntry kKeyboardServices[] = {
    {0x00, ReadKeyService},
    {0x01, PeekKeyService},
    {0x02, ShiftFlagsService},
};

}  // namespace

std::optional<uint16_t> FirstKey(const Machine::Impl& s) {
  const Ring ring = ReadRing(s);
  if (ring.head == ring.tail) return std::nullopt;
  return s.m.Read16(Bda(ring.head));
}

void DropFirstKey(Machine::Impl& s) {
  const Ring ring = ReadRing(s);
  if (ring.head != ring.tail) s.m.Write16(Bda(kBdaKeyboardHead), Advance(ring.head));
}

void InitKeyboard(Machine::Impl& s) {
  s.m.Write16(Bda(kBdaKeyboardHead), kBdaKeyboardBuffer);
  s.m.Write16(Bda(kBdaKeyboardTail), kBdaKeyboardBuffer);
  s.m.Write16(Bda(kBdaKeyboardStart), kBdaKeyboardBuffer);
  s.m.Write16(Bda(kBdaKeyboardEnd), kBdaKeyboardBufferEnd);
  s.m.Write8(Bda(kBdaShiftFlags), 0);
  InstallVector(s, kIntKeyboard, kBiosSegment,
                [&s](Machine&, Regs& r) { RunService(kKeyboardServices, r.ah(), s, r); });
  // The BIOS's Ctrl-Break hook: a program takes it over when it cares.
  InstallVector(s, kIntCtrlBreak, kBiosSegment, [](Machine&, Regs&) {});
}

int Machine::keys_waiting() const {
  const Ring ring = ReadRing(*impl_);
  const int bytes = ring.tail - ring.head;
  return (bytes < 0 ? bytes + (kBdaKeyboardBufferEnd - kBdaKeyboardBuffer) : bytes) / 2;
}

bool Machine::PushKey(uint16_t code) {
  const Ring ring = ReadRing(*impl_);
  const uint16_t next = Advance(ring.tail);
  if (next == ring.head) return false;
  Write16(Bda(ring.tail), code);
  Write16(Bda(kBdaKeyboardHead), ring.head);  // repaired, if it was
  Write16(Bda(kBdaKeyboardTail), next);
  impl_->unseen_input |= kWatchKeyboard;
  return true;
}

}  // namespace pc
