#include "console/sysapi/time.h"

#include <gtest/gtest.h>

#include "runtime/kernel/clock.h"
#include "testing/console_memory_fixture.h"

namespace console::sysapi {
namespace {

using TimeTest = testing_support::ConsoleMemoryTest;

constexpr u32 kOut = 0x00100000;

// Day of the week (0 = Sunday) of a Gregorian date, computed independently of the host's calendar.
u16 DayOfWeek(int year, int month, int day) {
  static const int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return static_cast<u16>((year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7);
}

TEST_F(TimeTest, TickCountWrapsAsU32) {
  const u64 per_ms = zix::Clock::kGuestTicksPerMillisecond;
  zix::Clock::SetGuestTickCount((0x1'0000'0000ull - 3) * per_ms);
  const u32 before = GetTickCount();
  EXPECT_LT(static_cast<u32>(before - 0xFFFFFFFDu), 60'000u);

  zix::Clock::SetGuestTickCount((0x1'0000'0000ull + 7) * per_ms);
  const u32 after = GetTickCount();
  EXPECT_GE(after, 7u);
  EXPECT_LT(after, 60'007u) << "the count starts again from 0 after 0xFFFFFFFF";
  EXPECT_LT(static_cast<u32>(after - before), 120'000u) << "differences across the wrap stay small";
}

TEST_F(TimeTest, PerformanceCounterAndFrequencyAreBigEndianU64) {
  EXPECT_EQ(QueryPerformanceFrequency(kOut), 1u);
  EXPECT_EQ(guest::Load64(kOut), zix::Clock::kGuestTickFrequency);
  EXPECT_EQ(guest::Load8(kOut + 4), 0x02u) << "49,875,000 = 0x02F9'0838, high byte first";

  zix::Clock::SetGuestTickCount(0x0000'0001'0000'0000ull);
  EXPECT_EQ(QueryPerformanceCounter(kOut + 8), 1u);
  const u64 counter = guest::Load64(kOut + 8);
  EXPECT_GE(counter, 0x0000'0001'0000'0000ull);
  EXPECT_LE(counter, zix::Clock::QueryGuestTickCount());

  EXPECT_EQ(QueryPerformanceCounter(0), 0u);
  EXPECT_EQ(QueryPerformanceFrequency(0xFFFFFFFC), 0u) << "an 8-byte value does not fit there";
}

TEST_F(TimeTest, SystemAndLocalTimeFieldsAreInRangeAndConsistent) {
  for (bool local : {false, true}) {
    SCOPED_TRACE(local ? "local" : "system");
    local ? GetLocalTime(kOut) : GetSystemTime(kOut);
    const SystemTime& t = *guest::View<SystemTime>(kOut);
    EXPECT_GE(t.year, 2020);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.day, 31);
    EXPECT_LE(t.hour, 23);
    EXPECT_LE(t.minute, 59);
    EXPECT_LE(t.second, 59);
    EXPECT_LE(t.milliseconds, 999);
    EXPECT_EQ(t.dayOfWeek, DayOfWeek(t.year, t.month, t.day));
  }
  GetSystemTime(0);  // nothing to write, nothing happens
}

}  // namespace
}  // namespace console::sysapi
