// Each service sets up the registers, issues the interrupt (or reads the port or memory)
// and reads the answer, as the runtime would on a PC.
#include "runtime/core/platform.h"

#include <algorithm>

namespace rt::platform {

namespace {

// Takes the registers by value and hands back the changed copy, so a caller can build on its own
// set or keep just the answer.
pc::Regs Call(pc::Machine& m, uint8_t interrupt, pc::Regs r) {
  m.Int(interrupt, r);
  return r;
}

// The high byte is the function number (AH), the low byte its subfunction or argument (AL).
pc::Regs WithAx(uint16_t ax) {
  pc::Regs r;
  r.ax = ax;
  return r;
}

pc::Regs Dos(pc::Machine& m, pc::Regs r) { return Call(m, pc::kIntDos, r); }

uint32_t DosScratch(uint16_t offset) { return pc::Machine::Linear(pc::kDosSegment, offset); }

// Copies `bytes` into a scratch area of the DOS segment.
void PutScratch(pc::Machine& m, uint16_t offset, std::span<const uint8_t> bytes) {
  // The size is not checked against the scratch area; callers keep to its limit themselves.
  std::copy(bytes.begin(), bytes.end(),
            m.Bytes(DosScratch(offset), static_cast<uint32_t>(bytes.size())).begin());
}

}  // namespace

VideoMode GetVideoMode(pc::Machine& m) {
  const pc::Regs r = Call(m, pc::kIntVideo, WithAx(0x0F00));
  return {r.al(), r.bh()};
}

CursorPos GetCursor(pc::Machine& m, uint8_t page) {
  pc::Regs r = WithAx(0x0300);
  r.set_bh(page);
  r = Call(m, pc::kIntVideo, r);
  return {r.dh(), r.dl()};
}

void SetCursor(pc::Machine& m, uint8_t page, uint8_t row, uint8_t column) {
  pc::Regs r = WithAx(0x0200);
  r.set_bh(page);
  r.set_dh(row);
  r.set_dl(column);
  Call(m, pc::kIntVideo, r);
}

void SetCursorShape(pc::Machine& m, uint16_t cx) {
  pc::Regs r = WithAx(0x0100);
  r.cx = cx;
  Call(m, pc::kIntVideo, r);
}

// The same call as in GetCursor: function 03h returns the position in DX and the shape in CX.
uint16_t GetCursorShape(pc::Machine& m, uint8_t page) {
  pc::Regs r = WithAx(0x0300);
  r.set_bh(page);
  return Call(m, pc::kIntVideo, r).cx;
}

void SetBorder(pc::Machine& m, uint8_t colour) {
  pc::Regs r = WithAx(0x0B00);
  r.set_bl(colour);
  Call(m, pc::kIntVideo, r);
}

uint8_t ReadCrtStatus(pc::Machine& m) {
  // The BIOS data area holds the port of the active adapter, so this suits both kinds: 3D4h leads
  // to 3DAh on a colour card, 3B4h to 3BAh on a monochrome one.
  const uint16_t crt = m.Read16(pc::Machine::Linear(pc::kBiosDataSegment, pc::kBdaCrtPort));
  return m.In(static_cast<uint16_t>(crt + pc::kCrtStatusOffset));
}

// The PC waits in the idle call between reads; each read that finds no retrace tells it
// to wait for the next one.
void WaitRetrace(pc::Machine& m) {
  while ((ReadCrtStatus(m) & pc::kStatusRetrace) == 0) DosIdle(m);
}

// The zero flag means that no key waits. A key that is found stays in the buffer until ReadKey
// takes it, so peeking twice gives the same key.
std::optional<uint16_t> PeekKey(pc::Machine& m) {
  const pc::Regs r = Call(m, pc::kIntKeyboard, WithAx(0x0100));
  if (r.zero) return std::nullopt;
  return r.ax;
}

// AH is the scan code and AL the character, which is 0 for keys such as the arrows.
uint16_t ReadKey(pc::Machine& m) { return Call(m, pc::kIntKeyboard, WithAx(0x0000)).ax; }

void DosIdle(pc::Machine& m) { Call(m, pc::kIntDosIdle, pc::Regs{}); }

bool MouseReset(pc::Machine& m) { return Call(m, pc::kIntMouse, WithAx(0x0000)).ax == 0xFFFF; }

// BH is read as signed, so FFh becomes a wheel step of -1.
MouseStatus MouseRead(pc::Machine& m) {
  const pc::Regs r = Call(m, pc::kIntMouse, WithAx(0x0003));
  return {r.bl(), r.cx, r.dx, static_cast<int8_t>(r.bh())};
}

bool MouseFollowsUser(pc::Machine& m) { return m.users_pointer(); }

void MouseMoveTo(pc::Machine& m, uint16_t x, uint16_t y) {
  pc::Regs r = WithAx(0x0004);
  r.cx = x;
  r.dx = y;
  Call(m, pc::kIntMouse, r);
}

void ToggleSpeaker(pc::Machine& m) {
  // Exclusive-or changes just the speaker's data bit and leaves the port's other bits as read. One
  // call moves the cone one way, so a full wave takes two.
  m.Out(pc::kSpeakerPort, static_cast<uint8_t>(m.In(pc::kSpeakerPort) ^ pc::kSpeakerData));
}

// Wraps to 0 after 65536 ticks, about an hour at 18.2 a second; an interval has to be taken as a
// 16-bit difference.
uint16_t TickCountLow(pc::Machine& m) { return static_cast<uint16_t>(m.TickCount()); }

TimeOfDay GetTime(pc::Machine& m) {
  const pc::Regs r = Dos(m, WithAx(0x2C00));
  return {r.ch(), r.cl(), r.dh(), r.dl()};
}

DosDate GetDate(pc::Machine& m) {
  const pc::Regs r = Dos(m, WithAx(0x2A00));
  return {r.cx, r.dh(), r.dl(), r.al()};
}

uint16_t BaseMemoryKb(pc::Machine& m) { return Call(m, pc::kIntMemorySize, pc::Regs{}).ax; }

// Has DOS parse "X:" as a file name: AL comes back as FFh when the drive letter is invalid. The
// parsed name is written to ES:DI, so that must point at the FCB scratch area even though the
// result is not used.
bool DriveValid(pc::Machine& m, uint8_t letter) {
  const uint8_t drive[] = {letter, ':', 0};
  PutScratch(m, pc::kDosNameScratch, drive);
  pc::Regs r = WithAx(0x2906);
  r.ds = pc::kDosSegment;
  r.si = pc::kDosNameScratch;
  r.es = pc::kDosSegment;
  r.di = pc::kDosFcbScratch;
  return Dos(m, r).al() != 0xFF;
}

uint8_t CurrentDrive(pc::Machine& m) { return Dos(m, WithAx(0x1900)).al(); }

void CurrentDirectory(pc::Machine& m, std::span<uint8_t> out) {
  // Without a single byte there is no room even for the terminator.
  if (out.empty()) return;
  pc::Regs r = WithAx(0x4700);
  r.ds = pc::kDosSegment;
  r.si = pc::kDosPathScratch;
  // Set before the call, so that a failure leaves an empty string and not old bytes.
  out[0] = 0;
  if (Dos(m, r).carry) return;
  const std::span<const uint8_t> answer =
      m.Bytes(DosScratch(pc::kDosPathScratch), pc::kDosPathScratchBytes);
  const auto end = std::find(answer.begin(), answer.end(), 0);
  // One byte is kept for the terminator: a 4-byte `out` and the answer "ABCDE" give "ABC" and a
  // NUL.
  const size_t n = std::min(out.size() - 1, static_cast<size_t>(end - answer.begin()));
  std::copy_n(answer.begin(), n, out.begin());
  out[n] = 0;
}

// A name longer than the scratch area is longer than any DOS name: no file has it.
std::optional<uint16_t> OpenRead(pc::Machine& m, std::span<const uint8_t> name) {
  // If the span has no NUL, its whole length is the name.
  const auto end = std::find(name.begin(), name.end(), 0);
  const auto length = static_cast<size_t>(end - name.begin());
  // A length equal to the area is refused as well, since the terminator needs a place.
  if (length >= pc::kDosNameScratchBytes) return std::nullopt;
  // Zero-filled, so the copy ends itself and overwrites what an earlier name left in the area.
  std::array<uint8_t, pc::kDosNameScratchBytes> copy{};
  std::copy_n(name.begin(), length, copy.begin());
  PutScratch(m, pc::kDosNameScratch, copy);
  pc::Regs r = WithAx(0x3D00);
  r.ds = pc::kDosSegment;
  r.dx = pc::kDosNameScratch;
  r = Dos(m, r);
  if (r.carry) return std::nullopt;
  return r.ax;
}

// The count returned may be smaller than asked, and 0 at the end of the file is a success; only
// the carry flag yields nothing.
std::optional<uint16_t> Read(pc::Machine& m, uint16_t handle, uint16_t segment, uint16_t count) {
  pc::Regs r = WithAx(0x3F00);
  r.bx = handle;
  r.cx = count;
  r.ds = segment;
  r.dx = 0;
  r = Dos(m, r);
  if (r.carry) return std::nullopt;
  return r.ax;
}

void Close(pc::Machine& m, uint16_t handle) {
  pc::Regs r = WithAx(0x3E00);
  r.bx = handle;
  Dos(m, r);
}

Allocation Allocate(pc::Machine& m, uint16_t paragraphs) {
  pc::Regs r = WithAx(0x4800);
  r.bx = paragraphs;
  r = Dos(m, r);
  // AX and BX change meaning with the carry flag: on success AX is the new block's segment, on
  // failure it is an error code and BX the largest block available. Look at `ok` before either.
  return {!r.carry, r.ax, r.bx};
}

bool Free(pc::Machine& m, uint16_t segment) {
  pc::Regs r = WithAx(0x4900);
  r.es = segment;
  return !Dos(m, r).carry;
}

bool Resize(pc::Machine& m, uint16_t segment, uint16_t paragraphs) {
  pc::Regs r = WithAx(0x4A00);
  r.es = segment;
  r.bx = paragraphs;
  return !Dos(m, r).carry;
}

// The text goes to DOS in pieces that fit the scratch area, each ended by its own '$'.
void WriteString(pc::Machine& m, std::span<const uint8_t> text) {
  // DOS stops at the first '$', so the text is cut there before it is split; without one, all of
  // it is printed.
  text = text.first(static_cast<size_t>(std::find(text.begin(), text.end(), '$') - text.begin()));
  // One byte less than the area, to leave room for the '$' written behind each piece.
  constexpr size_t kPiece = pc::kDosTextScratchBytes - 1;
  while (!text.empty()) {
    const std::span<const uint8_t> piece = text.first(std::min(kPiece, text.size()));
    PutScratch(m, pc::kDosTextScratch, piece);
    // Must follow PutScratch, which copies only the text. Without it DOS would print on into
    // whatever lies behind the piece.
    m.Write8(DosScratch(static_cast<uint16_t>(pc::kDosTextScratch + piece.size())), '$');
    pc::Regs r = WithAx(0x0900);
    r.ds = pc::kDosSegment;
    r.dx = pc::kDosTextScratch;
    Dos(m, r);
    text = text.subspan(piece.size());
  }
}

void WriteChar(pc::Machine& m, uint8_t c) {
  pc::Regs r = WithAx(0x0200);
  r.set_dl(c);
  Dos(m, r);
}

pc::FarPtr GetVector(pc::Machine& m, uint8_t n) {
  // The vector number goes in AL, and the handler's address comes back in ES:BX.
  const pc::Regs r = Dos(m, WithAx(static_cast<uint16_t>(0x3500 | n)));
  return pc::MakeFar(r.es, r.bx);
}

void SetVector(pc::Machine& m, uint8_t n, pc::FarPtr handler) {
  // Here the address goes in through DS:DX, unlike the ES:BX in which GetVector receives it.
  pc::Regs r = WithAx(static_cast<uint16_t>(0x2500 | n));
  r.ds = pc::FarSegment(handler);
  r.dx = pc::FarOffset(handler);
  Dos(m, r);
}

void SetBreakCheck(pc::Machine& m, uint8_t on) {
  pc::Regs r = WithAx(0x3301);
  r.set_dl(on);
  Dos(m, r);
}

// Should a hook on INT 21h swallow the call, the program still ends here.
void Terminate(pc::Machine& m, uint8_t code) {
  Dos(m, WithAx(static_cast<uint16_t>(0x4C00 | code)));
  // Carries the same code as the DOS call, and keeps the promise of [[noreturn]] if that call
  // comes back.
  throw pc::ProgramEnded{code};
}

}  // namespace rt::platform
