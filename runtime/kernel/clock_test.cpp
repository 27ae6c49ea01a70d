#include "runtime/kernel/clock.h"

#include <gtest/gtest.h>

namespace {

using zix::Clock;

TEST(ClockTest, TimeBaseIsMonotonicAndContinuesFromASetCount) {
  const u64 first = Clock::QueryGuestTickCount();
  EXPECT_LE(first, Clock::QueryGuestTickCount());

  const u64 start = 0x1234'5678'9ABC'0000ull;
  Clock::SetGuestTickCount(start);
  const u64 a = Clock::QueryGuestTickCount();
  const u64 b = Clock::QueryGuestTickCount();
  EXPECT_GE(a, start);
  EXPECT_LT(a - start, Clock::kGuestTickFrequency * 60) << "continues from the set count, not from its old place";
  EXPECT_LE(a, b);

  Clock::SetGuestTickCount(5);
  EXPECT_LT(Clock::QueryGuestTickCount(), Clock::kGuestTickFrequency * 60) << "the count can also be set back";
}

}  // namespace
