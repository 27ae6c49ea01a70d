#include "console/sysapi/time.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/clock.h"
#include "runtime/kernel/console_range.h"
#include "runtime/kernel/system_time.h"

namespace console::sysapi {

namespace {

u32 StoreCounter(u32 out, u64 value) {
  if (!zix::kernel::IsAccessibleRange(out, sizeof(u64))) return 0;
  guest::Store64(out, value);
  return 1;
}

void StoreTime(u32 out, const zix::kernel::TimeFields& fields) {
  if (!zix::kernel::IsAccessibleRange(out, sizeof(SystemTime))) return;
  SystemTime* time = guest::View<SystemTime>(out);
  time->year = fields.year;
  time->month = fields.month;
  time->dayOfWeek = fields.day_of_week;
  time->day = fields.day;
  time->hour = fields.hour;
  time->minute = fields.minute;
  time->second = fields.second;
  time->milliseconds = fields.milliseconds;
}

}  // namespace

u32 GetTickCount() {
  return static_cast<u32>(zix::Clock::QueryGuestTickCount() / zix::Clock::kGuestTicksPerMillisecond);
}
GUEST_FUNCTION_AUTO(GetTickCount);

u32 QueryPerformanceCounter(u32 out) { return StoreCounter(out, zix::Clock::QueryGuestTickCount()); }
GUEST_FUNCTION_AUTO(QueryPerformanceCounter);

u32 QueryPerformanceFrequency(u32 out) { return StoreCounter(out, zix::Clock::kGuestTickFrequency); }
GUEST_FUNCTION_AUTO(QueryPerformanceFrequency);

void GetSystemTime(u32 out) { StoreTime(out, zix::kernel::CurrentSystemTime()); }
GUEST_FUNCTION_AUTO(GetSystemTime);

void GetLocalTime(u32 out) { StoreTime(out, zix::kernel::CurrentLocalTime()); }
GUEST_FUNCTION_AUTO(GetLocalTime);

}  // namespace console::sysapi
