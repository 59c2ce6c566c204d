// The PC's timer arithmetic: channel 0 of the timer at 1193182 Hz divided by 65536, about
// 18.2 ticks a second, counted from midnight in the BIOS data area.
#pragma once

#include <cstdint>

namespace pc {

// Whole ticks in the first `us` microseconds (negative counts as 0). Exact 64-bit integer
// arithmetic: floor(us * 1193182 / 65536000000), without overflow for any `us`.
uint64_t TicksIn(int64_t us);

// The first microsecond at which TicksIn reaches `ticks`.
int64_t MicrosForTicks(uint64_t ticks);

struct DosTime {
  uint8_t hours, minutes, seconds, hundredths;
};

// The time of day DOS reports for a tick count since midnight, a day's 1800B0h ticks
// making 24 hours; it moves only when the tick count does, and never shows 24:00 (counts
// past a day's ticks give 23:59:59.99).
DosTime TimeOfTicks(uint32_t ticks);

}  // namespace pc
