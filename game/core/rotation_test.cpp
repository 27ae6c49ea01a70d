#include <gtest/gtest.h>

#include <cmath>

#include "game/core/angle.h"
#include "game/core/maths_test_support.h"
#include "game/core/matrix.h"
#include "game/core/sine_table.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::ExpectFloatsNear;
using maths_test::ExpectMatricesNear;
using maths_test::kScratch;
using maths_test::PutFloats;

constexpr u32 kM = kScratch;
constexpr u32 kN = kScratch + 0x40;
constexpr u32 kAngles = kScratch + 0x80;
constexpr u32 kV = kScratch + 0x90;

class RotationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    BuildSineTable();
  }
  // Fills the matrix with 9.0 so that untouched elements show.
  static void Prefill(u32 m) {
    for (u32 i = 0; i < 16; ++i) guest::StoreF32(m + 4 * i, 9.0f);
  }
  static void PutAngles16(u32 a0, u32 a1, u32 a2) {
    guest::Store32(kAngles, a0);
    guest::Store32(kAngles + 4, a1);
    guest::Store32(kAngles + 8, a2);
  }
};

constexpr std::initializer_list<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(RotationTest, OperationsLieAtTheirConsoleAddresses) {
  EXPECT_EQ(guest::FunctionAddress(&Matrix44::SetRotationX), 0x821F1DE8u);
  EXPECT_EQ(guest::FunctionAddress(&Matrix44::SetRotationY), 0x821F1EE8u);
  EXPECT_EQ(guest::FunctionAddress(&Matrix44::SetRotationEuler), 0x821F2210u);
}

TEST_F(RotationTest, ZeroAnglesGiveTheIdentity) {
  for (auto set : {Matrix44::SetRotationX, Matrix44::SetRotationY, Matrix44::SetRotationZ}) {
    Prefill(kM);
    set(kM, 0.0f);
    ExpectFloatsNear(kM, kIdentity, 0.0f);
  }
  Prefill(kM);
  Matrix44::SetRotationYAngle16(kM, 0);
  ExpectFloatsNear(kM, kIdentity, 0.0f);
  Prefill(kM);
  Matrix44::SetRotationPartYAngle16(kM, 0x10000);
  ExpectFloatsNear(kM, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 9}, 0.0f);

  PutAngles16(0, 0, 0);
  Prefill(kM);
  Matrix44::SetRotationEulerAngle16(kM, kAngles);
  ExpectFloatsNear(kM, kIdentity, 0.0f);
  PutFloats(kAngles, {0, 0, 0});
  for (auto set : {Matrix44::SetRotationEuler, Matrix44::SetRotationXYX}) {
    Prefill(kM);
    set(kM, kAngles);
    ExpectFloatsNear(kM, kIdentity, 0.0f);
  }
  PutFloats(kV, {0, 1, 0});
  Prefill(kM);
  Matrix44::SetRotationAxisAngle(kM, kV, 0.0f);
  ExpectFloatsNear(kM, kIdentity, 0.0f);
}

TEST_F(RotationTest, TwoAngles16WritesSumAndDifferenceRowsAndKeepsRowThree) {
  Prefill(kM);
  Matrix44::SetRotationTwoAngles16(kM, 0, 0);
  ExpectFloatsNear(kM, {1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 1, 0, 9, 9, 9, 9}, 0.0f);

  Prefill(kM);
  Matrix44::SetRotationTwoAngles16(kM, 0x1000, 0x2000);  // 22.5 and 45 degrees
  // The cosines of these angles come from the table entry one unit on (the mirror is about
  // 0x7FFF), which moves the results by up to 1.3e-4 from the exact values.
  ExpectFloatsNear(kM + 16, {0.7071f, 0.6533f, 1.0360f, 0}, 2e-4f);
  ExpectFloatsNear(kM + 32, {0.7071f, -1.1945f, 0.2706f, 0}, 2e-4f);
  ExpectFloatsNear(kM, {0.7071f, 0.2706f, -0.6533f, 0}, 2e-4f);
  ExpectFloatsNear(kM + 48, {9, 9, 9, 9}, 0.0f);
  const float ca = CosAngle16(0x1000), sa = SinAngle16(0x1000), cb = CosAngle16(0x2000), sb = SinAngle16(0x2000);
  ExpectFloatsNear(kM, {cb, sa * sb, -(ca * sb), 0, sb, std::fma(-sa, cb, ca), std::fma(ca, cb, sa), 0, sb,
                        std::fma(-sa, cb, -ca), std::fma(ca, cb, -sa), 0},
                   0.0f);

  Prefill(kM);
  Matrix44::SetRotationTwoAngles16(kM, 0x10000, 0x2000);  // a = 0: row 1 = (sb, 1, cb), row 2 = (sb, −1, cb)
  ExpectFloatsNear(kM + 16, {0.7071f, 1, 0.7071f, 0, 0.7071f, -1, 0.7071f, 0});
}

TEST_F(RotationTest, SingleAxisRotations) {
  Matrix44::SetRotationX(kM, 0.5f);
  ExpectFloatsNear(kM, {1, 0, 0, 0, 0, 0.8776f, 0.4794f, 0, 0, -0.4794f, 0.8776f, 0, 0, 0, 0, 1});
  PutFloats(kV, {0, 1, 0, 0});
  TransformVector4InPlace(kV, kM);
  PutFloats(kV + 16, {0, 1, 0});
  Vector3::RotateX(kV + 16, 0.5f);
  ExpectFloatsNear(kV, {0, guest::LoadF32(kV + 20), guest::LoadF32(kV + 24), 0}, 1e-7f);

  Matrix44::SetRotationY(kM, 0.5f);
  ExpectFloatsNear(kM, {0.8776f, 0, -0.4794f, 0, 0, 1, 0, 0, 0.4794f, 0, 0.8776f, 0, 0, 0, 0, 1});
  Matrix44::SetRotationZ(kM, 0.5f);
  ExpectFloatsNear(kM, {0.8776f, 0.4794f, 0, 0, -0.4794f, 0.8776f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  Matrix44::SetRotationYAngle16(kM, 0x4000);  // a quarter turn
  ExpectFloatsNear(kM, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
}

TEST_F(RotationTest, SingleAxisRotationsWrapTheAngleOnce) {
  const float full = AngleFullTurn.value();
  const float half = AngleHalfTurn.value();
  const float above = std::nextafter(half, 4.0f);
  Matrix44::SetRotationX(kM, above);
  Matrix44::SetRotationX(kN, above - full);
  ExpectMatricesNear(kM, kN, 0.0f);
  guest::Call<void>(0x821F1EE8, kM, -4.0f);
  Matrix44::SetRotationY(kN, -4.0f + full);
  ExpectMatricesNear(kM, kN, 0.0f);

  // The bounds are used unchanged.
  Matrix44::SetRotationZ(kM, half);
  ExpectFloatsNear(kM, {std::cos(half), std::sin(half)}, 0.0f);
  Matrix44::SetRotationZ(kM, -half);
  ExpectFloatsNear(kM, {std::cos(-half), std::sin(-half)}, 0.0f);

  // One correction only: three turns are used as two.
  Matrix44::SetRotationZ(kM, 3 * full + 0.25f);
  EXPECT_EQ(guest::LoadF32(kM + 4), std::sin(3 * full + 0.25f - full));
}

TEST_F(RotationTest, EulerBuildersFromThreeAngles) {
  PutFloats(kAngles, {0.3f, 0.7f, 1.1f});
  guest::Call<void>(0x821F2210, kM, kAngles);
  ExpectFloatsNear(kM, {0.3469f, 0.6816f, -0.6442f, 0, -0.7650f, 0.6030f, 0.2260f, 0, 0.5425f, 0.4144f, 0.7307f,
                        0, 0, 0, 0, 1});
  Matrix44::SetRotationXYX(kM, kAngles);
  ExpectFloatsNear(kM, {0.7648f, 0.1904f, -0.6154f, 0, 0.5741f, 0.2319f, 0.7852f, 0, 0.2922f, -0.9539f, 0.0681f,
                        0, 0, 0, 0, 1});

  // The angles need no alignment.
  Matrix44::SetRotationEuler(kM, kAngles);
  PutFloats(kV + 2, {0.3f, 0.7f, 1.1f});
  Matrix44::SetRotationEuler(kN, kV + 2);
  ExpectMatricesNear(kM, kN, 0.0f);

  // The 16-bit form agrees with the float form up to the table's precision; high bits are ignored.
  PutAngles16(0x7654'4000, 0x1000, 0xFFFF'E000);
  Matrix44::SetRotationEulerAngle16(kM, kAngles);
  PutFloats(kAngles, {1.5707964f, 0.3926991f, -0.7853982f});
  Matrix44::SetRotationEuler(kN, kAngles);
  ExpectMatricesNear(kM, kN);
}

TEST_F(RotationTest, AxisAngleUsesTheAxisAsStored) {
  PutFloats(kV, {0, 0, 1});
  Matrix44::SetRotationAxisAngle(kM, kV, 0.5f);
  Matrix44::SetRotationZ(kN, 0.5f);
  ExpectMatricesNear(kM, kN, 1e-6f);

  PutFloats(kV, {1, 0, 0});
  Matrix44::SetRotationAxisAngle(kM, kV, 5.0f);  // no wrap
  Matrix44::SetRotationX(kN, 5.0f);
  ExpectMatricesNear(kM, kN, 1e-6f);

  PutFloats(kV, {0, 0, 2});  // not normalised: not a rotation
  Matrix44::SetRotationAxisAngle(kM, kV, 0.5f);
  EXPECT_NEAR(guest::LoadF32(kM + 40), 4 * (1 - std::cos(0.5f)) + std::cos(0.5f), 1e-6f);
}

}  // namespace
}  // namespace game
