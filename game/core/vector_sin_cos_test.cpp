#include "game/core/vector_sin_cos.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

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

// The reduction and the two series written out with the library's std::fma.
void FusedSteps(const VectorSinCosConstantsData& k, float x, float& sine, float& cosine) {
  const float turns = std::nearbyint(x * static_cast<float>(k.inverseTurn));
  const float r = std::fma(-turns, static_cast<float>(k.turn), x);
  const float r2 = r * r;
  float s = k.sine[10];
  float c = k.cosine[10];
  for (int i = 9; i >= 0; --i) {
    s = std::fma(s, r2, static_cast<float>(k.sine[i]));
    c = std::fma(c, r2, static_cast<float>(k.cosine[i]));
  }
  sine = std::fma(s, r2 * r, r);
  cosine = std::fma(c, r2, 1.0f);
}

// The routine runs on the CPU's fused multiply-add where there is one; every step must still round
// exactly as the library's std::fma does, so the bits equal the steps written out here.
TEST_F(VectorSinCosTest, GivesTheBitsOfItsFusedStepsOnEveryCpu) {
  const VectorSinCosConstantsData& k = VectorSinCosConstants.value();
  const float inf = std::numeric_limits<float>::infinity();
  const float angles[] = {0.0f, -0.0f, 1e-30f, 0.1f, -0.7853982f, 1.5707964f, 3.1415927f, -3.1415927f, 3.2f,
                          6.2831855f, 12.566371f, -100.25f, 1000.5f, 123456.78f, 1e20f, inf, -inf,
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
  for (const float x : angles) {
    float sine = 0;
    float cosine = 0;
    FusedSteps(k, x, sine, cosine);
    maths::Float4 sines;
    maths::Float4 cosines;
    maths::SinCos4({x, -x, x, x}, sines, cosines);
    // A NaN stays a NaN; which operand's sign it carries follows the instruction's operand order,
    // which the library's own paths do not agree on either.
    const auto bits = [](float f) { return std::isnan(f) ? 0x7FC0'0000u : std::bit_cast<u32>(f); };
    EXPECT_EQ(bits(sines[0]), bits(sine)) << x;
    EXPECT_EQ(bits(cosines[0]), bits(cosine)) << x;
    EXPECT_EQ(bits(sines[3]), bits(sine)) << x;
  }
}

// Four +0.0 lanes (every unrotated node) give the series' own bits; so do four zeros with a -0.0
// among them, and four +0.0 lanes once a constant is no longer finite.
TEST_F(VectorSinCosTest, FourZeroLanesGiveTheSeriesBits) {
  VectorSinCosConstantsData& k = VectorSinCosConstants.value();
  const auto bits = [](float f) { return std::isnan(f) ? 0x7FC0'0000u : std::bit_cast<u32>(f); };
  const auto check = [&](const maths::Float4& in, const char* what) {
    maths::Float4 sines;
    maths::Float4 cosines;
    maths::SinCos4(in, sines, cosines);
    for (int lane = 0; lane < 4; ++lane) {
      float sine = 0;
      float cosine = 0;
      FusedSteps(k, in[lane], sine, cosine);
      EXPECT_EQ(bits(sines[lane]), bits(sine)) << what << " lane " << lane;
      EXPECT_EQ(bits(cosines[lane]), bits(cosine)) << what << " lane " << lane;
    }
  };
  check({0.0f, 0.0f, 0.0f, 0.0f}, "four +0");
  check({0.0f, -0.0f, 0.0f, 0.0f}, "a -0 among them");
  maths::Float4 sines;
  maths::Float4 cosines;
  maths::SinCos4({0.0f, 0.0f, 0.0f, 0.0f}, sines, cosines);
  for (int lane = 0; lane < 4; ++lane) {
    EXPECT_EQ(std::bit_cast<u32>(sines[lane]), 0u);
    EXPECT_EQ(std::bit_cast<u32>(cosines[lane]), std::bit_cast<u32>(1.0f));
  }
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Spoilt {
    be<f32>* word;
    float value;
    const char* what;
  };
  const Spoilt spoilt[] = {{&k.turn, inf, "turn infinite"},         {&k.inverseTurn, nan, "inverse turn NaN"},
                           {&k.sine[4], inf, "a sine term infinite"}, {&k.cosine[10], nan, "a cosine term NaN"},
                           {&k.sine[10], -inf, "the last sine term"}};
  for (const Spoilt& c : spoilt) {
    const float kept = *c.word;
    *c.word = c.value;
    check({0.0f, 0.0f, 0.0f, 0.0f}, c.what);
    *c.word = kept;
  }
}

}  // namespace
}  // namespace game
