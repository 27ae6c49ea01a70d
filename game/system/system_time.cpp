#include "game/system/system_time.h"

#include "console/crt/memory.h"
#include "console/sysapi/time.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void GetSystemTimeRecord(u32 record) {
  console::crt::memset(record, 0, sizeof(SystemTimeRecord));
  guest::StackFrame frame;
  const u32 time_address = frame.Alloc(sizeof(console::sysapi::SystemTime));
  console::sysapi::GetSystemTime(time_address);
  const console::sysapi::SystemTime& time = *guest::View<console::sysapi::SystemTime>(time_address);
  SystemTimeRecord& out = *guest::View<SystemTimeRecord>(record);
  out.year = time.year;
  out.month = time.month;
  out.day = time.day;
  out.hour = time.hour;
  out.minute = time.minute;
  out.second = time.second;
  out.dayOfWeek = time.dayOfWeek + 1u;
}

}  // namespace game
