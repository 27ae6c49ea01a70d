#include "runtime/base/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(SaturatingCastTest, SaturatesAsTheConsoleDid) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in;
    s32 s32_out;
    u32 u32_out;
    s16 s16_out;
  };
  const Case cases[] = {
      {0.0f, 0, 0, 0},
      {1.9f, 1, 1, 1},
      {-1.9f, -1, 0, -1},
      {3e9f, INT32_MAX, 3000000000u, INT16_MAX},
      {5e9f, INT32_MAX, UINT32_MAX, INT16_MAX},
      {-3e9f, INT32_MIN, 0, INT16_MIN},
      {inf, INT32_MAX, UINT32_MAX, INT16_MAX},
      {-inf, INT32_MIN, 0, INT16_MIN},
      {nan, INT32_MIN, 0, INT16_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guest::SaturatingCast<s32>(c.in), c.s32_out) << c.in;
    EXPECT_EQ(guest::SaturatingCast<u32>(c.in), c.u32_out) << c.in;
    EXPECT_EQ(guest::SaturatingCast<s16>(c.in), c.s16_out) << c.in;
  }
  EXPECT_EQ(guest::SaturatingCast<s64>(1e30), INT64_MAX);
  EXPECT_EQ(guest::SaturatingCast<s64>(-1e30), INT64_MIN);
  EXPECT_EQ(guest::SaturatingCast<s32>(2147483647.0), INT32_MAX);
  EXPECT_EQ(guest::SaturatingCast<s32>(-2147483648.0), INT32_MIN);
}

u32 Bits(float f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(HalfFloatTest, ConvertsKnownValuesBothWays) {
  struct Case {
    u16 half;
    float value;
  };
  const Case cases[] = {
      {0x0000, 0.0f},          {0x8000, -0.0f},          {0x3C00, 1.0f},      {0xC000, -2.0f},
      {0x7BFF, 65504.0f},      {0x0400, 6.103515625e-05f}, {0x0001, 5.9604645e-08f},
      {0x03FF, 6.0975552e-05f}, {0x3555, 0.33325195f},    {0x7C00, std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(guest::HalfToFloat(c.half)), Bits(c.value)) << std::hex << c.half;
    EXPECT_EQ(guest::FloatToHalf(c.value), c.half) << c.value;
  }
  EXPECT_TRUE(std::isnan(guest::HalfToFloat(0x7E00)));
  EXPECT_EQ(guest::FloatToHalf(std::numeric_limits<float>::quiet_NaN()) & 0x7C00, 0x7C00);
  EXPECT_NE(guest::FloatToHalf(std::numeric_limits<float>::quiet_NaN()) & 0x03FF, 0);
}

TEST(HalfFloatTest, RoundsToNearestEvenAndOverflowsToInfinity) {
  EXPECT_EQ(guest::FloatToHalf(1.0f + 1.0f / 2048), 0x3C00);            // halfway, even stays
  EXPECT_EQ(guest::FloatToHalf(1.0f + 3.0f / 2048), 0x3C02);            // halfway, odd rounds up
  EXPECT_EQ(guest::FloatToHalf(65520.0f), 0x7C00);                      // rounds past the largest
  EXPECT_EQ(guest::FloatToHalf(1e-10f), 0x0000);
  EXPECT_EQ(guest::FloatToHalf(-1e6f), 0xFC00);
  // Every half survives a round trip.
  for (u32 h = 0; h < 0x10000; ++h) {
    if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0) continue;  // NaN payloads
    ASSERT_EQ(guest::FloatToHalf(guest::HalfToFloat(static_cast<u16>(h))), h);
  }
}

}  // namespace
