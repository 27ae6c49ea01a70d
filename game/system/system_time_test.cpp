#include "game/system/system_time.h"

#include <gtest/gtest.h>

#include <chrono>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace {

using SystemTimeTest = testing_support::ConsoleMemoryTest;

constexpr u32 kRecord = 0x0010'0000;

TEST_F(SystemTimeTest, TheRecordHoldsTheDateTheTimeAndTheDayOfTheWeekPlusOne) {
  for (u32 i = 0; i < 8; ++i) guest::Store32(kRecord + 4 * i, 0xEEEEEEEE);
  game::GetSystemTimeRecord(kRecord);
  const game::SystemTimeRecord& record = *guest::View<game::SystemTimeRecord>(kRecord);

  EXPECT_GE(record.year, 2024u);
  EXPECT_GE(record.month, 1u);
  EXPECT_LE(record.month, 12u);
  EXPECT_GE(record.day, 1u);
  EXPECT_LE(record.day, 31u);
  EXPECT_LT(record.hour, 24u);
  EXPECT_LT(record.minute, 60u);
  EXPECT_LT(record.second, 61u);
  EXPECT_GE(record.dayOfWeek, 1u);
  EXPECT_LE(record.dayOfWeek, 7u);

  // The weekday of the recorded date, Sunday 0, plus 1.
  using namespace std::chrono;
  const year_month_day date{year{static_cast<int>(record.year.get())}, month{record.month.get()},
                            day{record.day.get()}};
  EXPECT_EQ(record.dayOfWeek, weekday{sys_days{date}}.c_encoding() + 1);
  EXPECT_EQ(guest::Load32(kRecord + sizeof(game::SystemTimeRecord)), 0xEEEEEEEEu) << "seven words, no milliseconds";
}

}  // namespace
