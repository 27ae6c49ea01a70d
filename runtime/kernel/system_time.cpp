#include "runtime/kernel/system_time.h"

#include <chrono>

namespace zix::kernel {

namespace {

TimeFields Now(bool local) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // Floor division keeps the millisecond field in 0..999 for times before the epoch too.
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  s64 rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  return TimeFieldsAt(seconds, static_cast<u16>(rest), local);
}

}  // namespace

TimeFields TimeFieldsAt(std::time_t seconds, u16 milliseconds, bool local) {
  std::tm parts{};
  if ((local ? localtime_r(&seconds, &parts) : gmtime_r(&seconds, &parts)) == nullptr) return {};
  TimeFields fields;
  fields.year = static_cast<u16>(parts.tm_year + 1900);
  fields.month = static_cast<u16>(parts.tm_mon + 1);
  fields.day_of_week = static_cast<u16>(parts.tm_wday);
  fields.day = static_cast<u16>(parts.tm_mday);
  fields.hour = static_cast<u16>(parts.tm_hour);
  fields.minute = static_cast<u16>(parts.tm_min);
  // A leap second shows as 60 on some hosts; the console's fields stop at 59.
  fields.second = static_cast<u16>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
  fields.milliseconds = milliseconds;
  return fields;
}

TimeFields CurrentSystemTime() { return Now(false); }
TimeFields CurrentLocalTime() { return Now(true); }

}  // namespace zix::kernel
