#include "console/crt/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(MathTest, ArgumentOrderAndDomains) {
  EXPECT_FLOAT_EQ(console::crt::atan2f(1.0f, 0.0f), std::numbers::pi_v<float> / 2) << "y comes first";
  EXPECT_FLOAT_EQ(console::crt::atan2f(0.0f, -1.0f), std::numbers::pi_v<float>);
  EXPECT_TRUE(std::isnan(console::crt::acosf(1.5f))) << "outside -1..1";
  EXPECT_FLOAT_EQ(console::crt::fmodf(-7.5f, 2.0f), -1.5f) << "the remainder takes the sign of x";
  EXPECT_FLOAT_EQ(console::crt::fmodf(7.5f, -2.0f), 1.5f);
}

}  // namespace
