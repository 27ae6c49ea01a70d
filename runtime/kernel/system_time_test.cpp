#include "runtime/kernel/system_time.h"

#include <gtest/gtest.h>

namespace {

using zix::kernel::TimeFields;

TEST(SystemTimeTest, BreaksUtcInstantsIntoConsoleFields) {
  struct Case {
    std::time_t seconds;
    u16 milliseconds;
    TimeFields expected;
  };
  const Case cases[] = {
      {0, 0, {1970, 1, 4, 1, 0, 0, 0, 0}},                  // a Thursday
      {951827696, 789, {2000, 2, 2, 29, 12, 34, 56, 789}},  // leap day, a Tuesday
      {946684799, 999, {1999, 12, 5, 31, 23, 59, 59, 999}}, // a Friday
      {2147483648, 1, {2038, 1, 2, 19, 3, 14, 8, 1}},       // past the 32-bit seconds range
  };
  for (const Case& c : cases) {
    const TimeFields f = zix::kernel::TimeFieldsAt(c.seconds, c.milliseconds, false);
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(f.year, c.expected.year);
    EXPECT_EQ(f.month, c.expected.month);
    EXPECT_EQ(f.day_of_week, c.expected.day_of_week);
    EXPECT_EQ(f.day, c.expected.day);
    EXPECT_EQ(f.hour, c.expected.hour);
    EXPECT_EQ(f.minute, c.expected.minute);
    EXPECT_EQ(f.second, c.expected.second);
    EXPECT_EQ(f.milliseconds, c.expected.milliseconds);
  }
}

}  // namespace
