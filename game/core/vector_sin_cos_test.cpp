#include "game/core/vector_sin_cos.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/core/maths_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using VectorSinCosTest = testing_support::ConsoleMemoryTest;

TEST_F(VectorSinCosTest, EachLaneGetsItsSineAndCosine) {
  const u32 sines = maths_test::kScratch;
  const u32 cosines = maths_test::kScratch + 16;
  const float lanes[][4] = {
      {0.0f, 0.5f, -1.0f, 1.5707964f},
      {3.1415927f, -3.1415927f, 3.2f, -3.2f},  // around the reduction's half-turn edge
      {10.0f, -25.0f, 100.0f, 6.2831855f},
  };
  for (const auto& in : lanes) {
    zix::PPCVRegister v{};
    for (int i = 0; i < 4; ++i) v.floats[i] = in[i];
    VectorSinCos(sines, cosines, v);
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_NEAR(guest::LoadF32(sines + 4 * i), std::sin(static_cast<double>(in[i])), 1e-5) << in[i];
      EXPECT_NEAR(guest::LoadF32(cosines + 4 * i), std::cos(static_cast<double>(in[i])), 1e-5) << in[i];
    }
  }
}

TEST_F(VectorSinCosTest, ZeroGivesExactlyZeroAndOne) {
  zix::PPCVRegister v{};
  VectorSinCos(maths_test::kScratch, maths_test::kScratch + 16, v);
  maths_test::ExpectFloatsNear(maths_test::kScratch, {0, 0, 0, 0, 1, 1, 1, 1}, 0.0f);
}

}  // namespace
}  // namespace game
