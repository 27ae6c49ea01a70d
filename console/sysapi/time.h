// The console system API's time calls, as the game calls them.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::sysapi {

// The console's calendar time record.
struct SystemTime {
  /*0x00*/ be<u16> year;
  /*0x02*/ be<u16> month;      // 1..12
  /*0x04*/ be<u16> dayOfWeek;  // 0 = Sunday .. 6
  /*0x06*/ be<u16> day;        // 1..31
  /*0x08*/ be<u16> hour;
  /*0x0A*/ be<u16> minute;
  /*0x0C*/ be<u16> second;
  /*0x0E*/ be<u16> milliseconds;
};
GUEST_OFFSET(SystemTime, dayOfWeek, 0x04);
GUEST_OFFSET(SystemTime, milliseconds, 0x0E);
GUEST_SIZE(SystemTime, 0x10);

// Milliseconds since the time base started, wrapping as a u32 (about every 49.7 days).
u32 GetTickCount();

// Write the time base's tick count / its frequency as a big-endian u64 at `out`. 1, or 0 (and
// nothing written) when `out` is not writable console memory.
u32 QueryPerformanceCounter(u32 out);
u32 QueryPerformanceFrequency(u32 out);

// Fill the SystemTime at `out` with the current UTC / local time. Nothing is written for an `out`
// that is not writable console memory.
void GetSystemTime(u32 out);
void GetLocalTime(u32 out);

}  // namespace console::sysapi
