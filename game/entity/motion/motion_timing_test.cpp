#include "game/entity/motion/motion_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/core/angle.h"
#include "game/entity/play_state.h"
#include "game/render/display_modes.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

class MotionTimingTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    ResetPlayStateGlobals();
    SetDisplayRefreshRate(60);
    time_ = frame_.Alloc(4);
  }
  f32 Wrapped(f32 angle) {
    guest::StoreF32(time_, angle);
    WrapAngleInPlace(time_);
    return guest::LoadF32(time_);
  }
  f32 Advanced(f32 time, f32 rate) {
    guest::StoreF32(time_, time);
    AdvanceMotionTime(time_, rate);
    return guest::LoadF32(time_);
  }

  guest::StackFrame frame_;
  u32 time_ = 0;
};

TEST_F(MotionTimingTest, AnAngleWrapsByOneTurnAtMost) {
  const f32 h = *AngleHalfTurn;
  const f32 l = *AngleRangeLow;
  const f32 t = *AngleFullTurn;
  EXPECT_EQ(Wrapped(h), h);  // the bounds themselves stay
  EXPECT_EQ(Wrapped(l), l);
  EXPECT_EQ(Wrapped(1.0f), 1.0f);
  EXPECT_EQ(Wrapped(h + 0.5f), (h + 0.5f) - t);
  EXPECT_EQ(Wrapped(l - 0.5f), (l - 0.5f) + t);
  const f32 far = h + t + 0.1f;
  EXPECT_EQ(Wrapped(far), far - t);  // once only: still above the bound
  EXPECT_TRUE(std::isnan(Wrapped(std::numeric_limits<f32>::quiet_NaN())));
}

TEST_F(MotionTimingTest, OnlyFiftyAndTwentyFiveHertzCount) {
  for (u32 rate : {60u, 50u, 30u, 25u}) {
    SetDisplayRefreshRate(rate);
    EXPECT_EQ(IsFiftyHertzDisplay(), rate == 50 || rate == 25 ? 1u : 0u) << rate;
  }
}

TEST_F(MotionTimingTest, TimeAdvancesByTheFrameFactorRateAndTimeScale) {
  EXPECT_EQ(Advanced(3.25f, 0.0f), 3.25f);
  EXPECT_EQ(Advanced(3.25f, 1.0f), 4.25f);
  PlayState->timeScale = 0.5f;
  EXPECT_EQ(Advanced(3.0f, 1.5f), 3.75f);
  PlayState->timeScale = 1.0f;
  // The product and the sum are one fused operation.
  const f32 rate = 1.0f / 3.0f;
  EXPECT_EQ(Advanced(0.1f, rate), std::fma(1.0f, rate, 0.1f));
}

TEST_F(MotionTimingTest, OnFiftyAndTwentyFiveHertzTheTimeLandsOnTheSnapGrid) {
  const f32 s = *MotionSnapStep;
  for (u32 rate : {50u, 25u}) {
    SetDisplayRefreshRate(rate);
    // A rate of 0 still snaps.
    const f32 snapped = Advanced(3.25f, 0.0f);
    EXPECT_NE(snapped, 3.25f);
    EXPECT_EQ(snapped, std::round(snapped / s) * s);
    // Whole display frames are never lost to the snap.
    f32 t = 0.0f;
    for (int frame = 1; frame <= 100; ++frame) {
      t = Advanced(t, 1.0f);
      EXPECT_NEAR(t, frame * static_cast<f32>(DisplayRecordData->frameFactor), 1e-3f) << rate << " Hz, frame " << frame;
    }
  }
  SetDisplayRefreshRate(50);
  EXPECT_EQ(Advanced(std::numeric_limits<f32>::quiet_NaN(), 1.0f),
            static_cast<f32>(std::numeric_limits<s32>::min()) * s);
  EXPECT_EQ(Advanced(1e30f, 1.0f), static_cast<f32>(std::numeric_limits<s32>::max()) * s);
}

}  // namespace
}  // namespace game
