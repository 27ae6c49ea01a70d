// The console's calendar time: the host's wall clock broken into the console's time fields.
#pragma once

#include <ctime>

#include "runtime/base/types.h"

namespace zix::kernel {

// The fields of the console's time record, in its order.
struct TimeFields {
  u16 year = 0;
  u16 month = 0;        // 1..12
  u16 day_of_week = 0;  // 0 = Sunday .. 6
  u16 day = 0;          // 1..31
  u16 hour = 0;
  u16 minute = 0;
  u16 second = 0;
  u16 milliseconds = 0;
};

// The time `seconds` after the Unix epoch (plus `milliseconds`), in UTC or in the host's local time zone.
TimeFields TimeFieldsAt(std::time_t seconds, u16 milliseconds, bool local);

// Now, in UTC (the console's system time) and in the host's local time zone.
TimeFields CurrentSystemTime();
TimeFields CurrentLocalTime();

}  // namespace zix::kernel
