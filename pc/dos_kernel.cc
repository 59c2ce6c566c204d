// DOS itself: the INT 21h dispatcher over the function tables of each area, its default
// Ctrl-C and critical-error handlers, the idle call, and the program it starts.
#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr uint8_t kWriteChar = 0x02;
constexpr uint8_t kWriteString = 0x09;
constexpr uint16_t kInvalidFunction = 1;
constexpr uint8_t kCriticalFail = 3;

// With Ctrl-Break checking on, every call looks for Ctrl-C first; the two output calls
// always do, in their own order.
void DosCall(Machine::Impl& s, Regs& r) {
  const uint8_t function = r.ah();
  if (s.break_check && function != kWriteChar && function != kWriteString) CheckCtrlC(s);
  r.carry = false;
  for (const std::span<const ServiceEntry> table :
       {DosConsoleServices(), DosFileServices(), DosMemoryServices(), DosProcessServices(),
        DosClockServices()}) {
    if (RunService(table, function, s, r)) return;
  }
  r.carry = true;
  r.ax = kInvalidFunction;
}

}  // namespace

void InitDos(Machine::Impl& s) {
  InstallVector(s, kIntTerminate, kDosSegment, [](Machine&, Regs&) { throw ProgramEnded{0}; });
  InstallVector(s, kIntDos, kDosSegment, [&s](Machine&, Regs& r) { DosCall(s, r); });
  InstallVector(s, kIntCtrlC, kDosSegment, [](Machine&, Regs&) { throw ProgramEnded{0}; });
  // DOS's own critical-error handler would ask "Abort, Retry, Fail?"; this one fails.
  InstallVector(s, kIntCriticalError, kDosSegment,
                [](Machine&, Regs& r) { r.set_al(kCriticalFail); });
  InstallVector(s, kIntDosIdle, kDosSegment, [](Machine& m, Regs&) { m.Idle(); });
  CreateProcess(s);
}

}  // namespace pc
