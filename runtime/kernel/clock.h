// The console time base: a steady 64-bit tick that every console timer is derived from.
#pragma once

#include "runtime/base/types.h"

namespace zix {

class Clock {
 public:
  // The console's time base ran at 49.875 MHz; its performance counter and millisecond tick count
  // were read from it. Keeping that rate keeps the game's tick arithmetic in the ranges it was
  // written for (a u32 of ticks spans about 86 seconds, as on the console).
  static constexpr u64 kGuestTickFrequency = 49'875'000;
  static constexpr u64 kGuestTicksPerMillisecond = kGuestTickFrequency / 1000;

  // Ticks since the time base started (0 at the first use in the process), steady and monotonic.
  static u64 QueryGuestTickCount();

  // Makes the time base continue from `ticks`; it keeps running at its rate from there. Used to
  // start a run (or a test) at a chosen point, e.g. just before the millisecond count wraps.
  static void SetGuestTickCount(u64 ticks);
};

}  // namespace zix
