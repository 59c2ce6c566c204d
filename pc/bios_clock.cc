// The PC's clock: the BIOS tick count kept current from the host's clock, the memory size
// (INT 12h), and the DOS date and time built on the tick count (INT 21h 2Ah, 2Ch).
#include <algorithm>
#include <chrono>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr int64_t kTimerHz = 1193182;
constexpr int64_t kMicrosPerTickUnit = 65536LL * 1000000;  // us * Hz / this = ticks
constexpr uint64_t kHundredthsPerDay = 24ULL * 60 * 60 * 100;

int64_t ClockMicros(Machine::Impl& s) { return s.config.start_time_us + s.host.NowMicros(); }

uint64_t TotalTicks(Machine::Impl& s) { return TicksIn(ClockMicros(s)); }

Date AddDays(const Date& start, uint64_t days) {
  using namespace std::chrono;
  const year_month_day ymd{year{start.year}, month{static_cast<unsigned>(start.month)},
                           day{static_cast<unsigned>(start.day)}};
  const year_month_day later{sys_days{ymd} + std::chrono::days{static_cast<int64_t>(days)}};
  return Date{static_cast<int>(later.year()),
              static_cast<int>(static_cast<unsigned>(later.month())),
              static_cast<int>(static_cast<unsigned>(later.day()))};
}

unsigned Weekday(const Date& d) {
  using namespace std::chrono;
  const year_month_day ymd{year{d.year}, month{static_cast<unsigned>(d.month)},
                           day{static_cast<unsigned>(d.day)}};
  return weekday{sys_days{ymd}}.c_encoding();
}

void MemorySizeService(Machine::Impl& s, Regs& r) {
  r.ax = static_cast<uint16_t>(s.config.memory_kb);
}

// DOS takes the midnight flag when it reads the clock, as it does to advance its date.
void GetDateService(Machine::Impl& s, Regs& r) {
  const Date d = s.m.CurrentDate();
  s.m.Write8(Bda(kBdaMidnightFlag), 0);
  r.cx = static_cast<uint16_t>(d.year);
  r.set_dh(static_cast<uint8_t>(d.month));
  r.set_dl(static_cast<uint8_t>(d.day));
  r.set_al(static_cast<uint8_t>(Weekday(d)));
}

void GetTimeService(Machine::Impl& s, Regs& r) {
  const DosTime t = TimeOfTicks(s.m.TickCount());
  s.m.Write8(Bda(kBdaMidnightFlag), 0);
  r.set_ch(t.hours);
  r.set_cl(t.minutes);
  r.set_dh(t.seconds);
  r.set_dl(t.hundredths);
}

constexpr ServiceEntry kClockServices[] = {
    {0x2A, GetDateService},
    {0x2C, GetTimeService},
};

}  // namespace

uint64_t TicksIn(int64_t us) {
  if (us <= 0) return 0;
  const uint64_t u = static_cast<uint64_t>(us);
  const uint64_t unit = static_cast<uint64_t>(kMicrosPerTickUnit);
  return (u / unit) * kTimerHz + (u % unit) * kTimerHz / unit;
}

int64_t MicrosForTicks(uint64_t ticks) {
  const uint64_t hz = static_cast<uint64_t>(kTimerHz);
  const uint64_t unit = static_cast<uint64_t>(kMicrosPerTickUnit);
  const uint64_t rest = ticks % hz;
  return static_cast<int64_t>((ticks / hz) * unit + (rest * unit + hz - 1) / hz);
}

// DOS scales ticks so that a day's 1800B0h ticks make 24 hours: the time of day runs on
// across the midnight wrap without a jump, as elapsed-time loops expect.
DosTime TimeOfTicks(uint32_t ticks) {
  const uint64_t h =
      std::min<uint64_t>(uint64_t{ticks} * kHundredthsPerDay / kTicksPerDay, kHundredthsPerDay - 1);
  return DosTime{static_cast<uint8_t>(h / 360000), static_cast<uint8_t>(h / 6000 % 60),
                 static_cast<uint8_t>(h / 100 % 60), static_cast<uint8_t>(h % 100)};
}

std::span<const ServiceEntry> DosClockServices() { return kClockServices; }

void UpdateTickCount(Machine::Impl& s) {
  const uint64_t total = TotalTicks(s);
  const uint64_t day = total / kTicksPerDay;
  const uint32_t ticks = static_cast<uint32_t>(total % kTicksPerDay);
  s.m.Write16(Bda(kBdaTickCount), static_cast<uint16_t>(ticks));
  s.m.Write16(Bda(kBdaTickCount + 2), static_cast<uint16_t>(ticks >> 16));
  if (day > s.clock_day) {
    s.clock_day = static_cast<uint32_t>(day);
    s.m.Write8(Bda(kBdaMidnightFlag), 1);
  }
}

void InitClock(Machine::Impl& s) {
  s.m.Write16(Bda(kBdaBaseMemoryKb), static_cast<uint16_t>(s.config.memory_kb));
  s.clock_day = static_cast<uint32_t>(TotalTicks(s) / kTicksPerDay);
  UpdateTickCount(s);
  InstallVector(s, kIntMemorySize, kBiosSegment,
                [&s](Machine&, Regs& r) { MemorySizeService(s, r); });
}

uint32_t Machine::TickCount() {
  UpdateTickCount(*impl_);
  impl_->watched |= kWatchTime;
  return Read16(Bda(kBdaTickCount)) | (uint32_t{Read16(Bda(kBdaTickCount + 2))} << 16);
}

Date Machine::CurrentDate() {
  UpdateTickCount(*impl_);
  return AddDays(impl_->config.start_date, TotalTicks(*impl_) / kTicksPerDay);
}

}  // namespace pc
