// DOS console output (INT 21h 02h and 09h) and DOS's Ctrl-C check. Standard output is the
// screen, through the BIOS teletype of the active page, unless the host redirects it.
#include <string>

#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr int kTabStop = 8;
// A '$'-less string would be read to the end of memory; DOS would print garbage until it
// met one. Reading stops at this length, the most any caller of 09h here hands DOS.
constexpr uint32_t kMaxStringBytes = 0x10000;

void ScreenOut(Machine::Impl& s, uint8_t c) {
  Regs r;
  r.set_ah(0x0E);
  r.set_al(c);
  r.set_bh(s.m.active_page());
  s.m.Int(kIntVideo, r);
}

// DOS expands TAB to spaces itself; the BIOS does the rest.
void ConsoleOut(Machine::Impl& s, uint8_t c) {
  if (s.host.StdoutRedirected()) return s.host.WriteStdout(c);
  if (c != '\t') return ScreenOut(s, c);
  do {
    ScreenOut(s, ' ');
  } while (s.m.cursor().column % kTabStop != 0);
}

void WriteCharService(Machine::Impl& s, Regs& r) {
  CheckCtrlC(s);
  ConsoleOut(s, r.dl());
}

// The string is read whole before the Ctrl-C check, whose handler may itself write.
void WriteStringService(Machine::Impl& s, Regs& r) {
  std::string text;
  const uint32_t start = Machine::Linear(r.ds, r.dx);
  for (uint32_t i = 0; i < kMaxStringBytes; ++i) {
    const uint8_t c = s.m.Read8(start + i);
    if (c == '$') break;
    text.push_back(static_cast<char>(c));
  }
  CheckCtrlC(s);
  for (char c : text) ConsoleOut(s, static_cast<uint8_t>(c));
  r.set_al('$');
}

constexpr ServiceEntry kConsoleServices[] = {
    {0x02, WriteCharService},
    {0x09, WriteStringService},
};

}  // namespace

// The echo goes to the screen even when standard output is redirected: DOS writes it to
// the console device.
void CheckCtrlC(Machine::Impl& s) {
  s.host.TakeInput(s.m);
  const std::optional<uint16_t> key = FirstKey(s);
  if (!key || (*key & 0xFF) != kCtrlC) return;
  DropFirstKey(s);
  for (const char c : {'^', 'C', '\r', '\n'}) ScreenOut(s, static_cast<uint8_t>(c));
  Regs r;
  s.m.Int(kIntCtrlC, r);
}

std::span<const ServiceEntry> DosConsoleServices() { return kConsoleServices; }

}  // namespace pc
