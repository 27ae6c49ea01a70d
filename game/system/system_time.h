// The console's system date and time as the save-data code keeps it: seven 32-bit words.
#pragma once

#include "runtime/memory/be.h"

namespace game {

struct SystemTimeRecord {
  /*0x00*/ be<u32> year;
  /*0x04*/ be<u32> month;  // 1..12
  /*0x08*/ be<u32> day;    // of the month
  /*0x0C*/ be<u32> hour;
  /*0x10*/ be<u32> minute;
  /*0x14*/ be<u32> second;
  /*0x18*/ be<u32> dayOfWeek;  // the platform's day of the week (0..6) plus 1: 1..7
};
GUEST_OFFSET(SystemTimeRecord, dayOfWeek, 0x18);
GUEST_SIZE(SystemTimeRecord, 0x1C);

// Fills the record at `record` with the console's system time (UTC); milliseconds are dropped.
void GetSystemTimeRecord(u32 record);

}  // namespace game
