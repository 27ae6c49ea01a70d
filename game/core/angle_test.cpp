#include "game/core/angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/core/maths_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::kScratch;
using maths_test::PutFloats;

class AngleTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    full_ = AngleFullTurn.value();
    half_ = AngleHalfTurn.value();
    low_ = AngleRangeLow.value();
  }
  float full_ = 0;
  float half_ = 0;
  float low_ = 0;
};

TEST_F(AngleTest, ConstantsAreOneTurnHalfAndMinusHalf) {
  EXPECT_EQ(AngleFullTurn.address(), 0x82000858u);
  EXPECT_FLOAT_EQ(full_, 6.2831853f);
  EXPECT_EQ(half_, full_ / 2);
  EXPECT_EQ(low_, -half_);
  EXPECT_FLOAT_EQ(std::sin(full_ + 1.0f), std::sin(1.0f));
}

// What the game's stepping loop gives, for comparison.
float SteppedWrap(float angle, float full, float half, float low) {
  while (angle > half) angle -= full;
  while (low > angle) angle += full;
  return angle;
}

TEST_F(AngleTest, WrapAngleStepsByWholeTurns) {
  const float quarter = half_ / 2;
  struct Case {
    float in;
    float out;
  } cases[] = {
      {0.5f, 0.5f},
      {half_, half_},  // the bounds come back unchanged
      {low_, low_},
      {3 * full_ + quarter, ((3 * full_ + quarter) - full_ - full_) - full_},
      {std::nextafter(low_, -10.0f), std::nextafter(low_, -10.0f) + full_},
      {-2.3f * full_, (-2.3f * full_ + full_) + full_},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapAngle(c.in), c.out) << c.in;
  EXPECT_NEAR(WrapAngle(3 * full_ + quarter), quarter, 1e-5f);
}

TEST_F(AngleTest, WrapAngleKeepsTheSteppedResultWithinSixtyFourTurns) {
  for (float a : {63.9f * full_, -63.9f * full_, 40.3f * full_ + 0.1f, 1.0e2f, -3.3e2f}) {
    EXPECT_EQ(WrapAngle(a), SteppedWrap(a, full_, half_, low_)) << a;
  }
}

// Stepping by one turn never ends for an infinite angle, nor once x − 2π rounds back to x: far
// angles are reduced first, non-finite ones come back unchanged.
TEST_F(AngleTest, WrapAngleEndsForFarAndNonFiniteAngles) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(WrapAngle(inf), inf);
  EXPECT_EQ(WrapAngle(-inf), -inf);
  EXPECT_TRUE(std::isnan(WrapAngle(std::numeric_limits<float>::quiet_NaN())));
  for (float a : {1.0e3f, -5.0e5f, 1.34e8f, -2.0e9f, 3.0e38f, -3.0e38f}) {
    const float wrapped = WrapAngle(a);
    EXPECT_LE(wrapped, half_) << a;
    EXPECT_GE(wrapped, low_) << a;
    const double expected = std::remainder(static_cast<double>(a), static_cast<double>(full_));
    EXPECT_NEAR(wrapped, expected, 1e-4) << a;
  }
}

struct StepCase {
  float current;
  float target;
  float step;
  float stored;
  s32 direction;
};

TEST_F(AngleTest, StepAngleTowardsTakesTheShorterWay) {
  const float just_under_half = std::nextafter(half_, 0.0f);
  const float just_above_low = std::nextafter(low_, 0.0f);
  const StepCase cases[] = {
      {0.0f, just_under_half, 0.5f, 0.5f, 1},
      {0.0f, just_above_low, 0.5f, -0.5f, -1},
      // Across the wrap the two are closer than the step: the target is stored.
      {just_under_half, just_above_low, 0.5f, just_above_low, 0},
      {1.0f, 1.0f, 0.1f, 1.0f, 0},
      // A step of 0 fails the strict test: the wrapped angle is stored, stepping up.
      {1.0f, 1.0f, 0.0f, 1.0f, 1},
      {1.0f, 1.2f, 0.1f, 1.1f, 1},
      {1.0f, 0.8f, 0.1f, 0.9f, -1},
      // A step down from near zero leaves a small negative angle.
      {0.05f, -1.0f, 0.1f, 0.05f - 0.1f, -1},
      // Three turns are corrected only once: compared as two turns, i.e. a full turn above, so
      // the difference is more than a turn less the step and the (corrected) target is stored.
      {0.0f, 3 * full_, 0.5f, 3 * full_ - full_ - full_, 0},
  };
  for (const StepCase& c : cases) {
    PutFloats(kScratch, {c.current});
    EXPECT_EQ(StepAngleTowards(kScratch, c.target, c.step), c.direction) << c.current << " -> " << c.target;
    EXPECT_NEAR(guest::LoadF32(kScratch), c.stored, 1e-6f) << c.current << " -> " << c.target;
  }
}

TEST_F(AngleTest, StepAngleTowardsBreaksAnExactHalfTurnUpwardsAndMinusHalfDownwards) {
  PutFloats(kScratch, {0.0f});
  EXPECT_EQ(StepAngleTowards(kScratch, half_, 0.5f), 1);
  // From a half turn (current wrapped into [0, turn]) a target of 0 is exactly minus a half turn.
  PutFloats(kScratch, {half_});
  EXPECT_EQ(StepAngleTowards(kScratch, 0.0f, 0.5f), -1);
  EXPECT_FLOAT_EQ(guest::LoadF32(kScratch), half_ - 0.5f);
}

TEST_F(AngleTest, AngleAndHeadingBetweenPointsUseTheHorizontalPlane) {
  const u32 a = kScratch;
  const u32 b = kScratch + 16;
  struct Case {
    std::initializer_list<float> from;
    std::initializer_list<float> to;
    float angle;
  } cases[] = {
      {{1, 2, 3}, {1, 7, 3}, 0.0f},                  // only y differs: atan2f(0, 0)
      {{1, 2, 3}, {2, 2, 3}, 0.0f},                  // toward +x
      {{1, 2, 3}, {1, -5, 2}, half_ / 2},            // toward −z
      {{0, 0, 0}, {-1, 0, 0}, half_},                // toward −x
      {{0, 0, 0}, {1, 0, 1}, -half_ / 4},            // toward +x +z
  };
  for (const Case& c : cases) {
    PutFloats(a, c.from);
    PutFloats(b, c.to);
    EXPECT_NEAR(AngleBetweenPoints(a, b), c.angle, 1e-6f);
    EXPECT_EQ(HeadingBetweenPoints(a, b), AngleBetweenPoints(a, b) - HeadingOffset.value());
  }
}

}  // namespace
}  // namespace game
