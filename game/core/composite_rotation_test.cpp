#include "game/core/composite_rotation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/core/angle.h"
#include "game/core/maths_test_support.h"
#include "game/core/matrix.h"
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
constexpr u32 kExpected = kScratch + 0x40;
constexpr u32 kA = kScratch + 0x80;
constexpr u32 kB = kScratch + 0xC0;
constexpr u32 kC = kScratch + 0x100;
constexpr u32 kAngles = kScratch + 0x140;
constexpr u32 kPosition = kScratch + 0x150;

// out = a · b, in double for reference.
void Product(u32 out, u32 a, u32 b) {
  float result[16];
  for (u32 r = 0; r < 4; ++r) {
    for (u32 c = 0; c < 4; ++c) {
      double sum = 0;
      for (u32 k = 0; k < 4; ++k) sum += double{guest::LoadF32(a + 16 * r + 4 * k)} * guest::LoadF32(b + 16 * k + 4 * c);
      result[4 * r + c] = static_cast<float>(sum);
    }
  }
  for (u32 i = 0; i < 16; ++i) guest::StoreF32(out + 4 * i, result[i]);
}

using CompositeRotationTest = testing_support::ConsoleMemoryTest;

TEST_F(CompositeRotationTest, OperationsLieAtTheirConsoleAddresses) {
  EXPECT_EQ(guest::FunctionAddress(&Matrix44::SetScale), 0x821F24C0u);
  EXPECT_EQ(guest::FunctionAddress(&Matrix44::SetRotationZYX), 0x821F2560u);
}

TEST_F(CompositeRotationTest, ScaleAndEulerWithTranslation) {
  PutFloats(kAngles, {2, 3, 4});
  guest::Call<void>(0x821F24C0, kM, kAngles);
  ExpectFloatsNear(kM, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}, 0.0f);

  PutFloats(kAngles, {0.3f, 0.7f, 1.1f});
  PutFloats(kPosition, {10, 20, 30, 40});
  Matrix44::SetRotationEulerTranslation(kM, kPosition, kAngles);
  Matrix44::SetRotationEuler(kExpected, kAngles);
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(guest::LoadF32(kM + 4 * i), guest::LoadF32(kExpected + 4 * i)) << i;
  ExpectFloatsNear(kM + 48, {10, 20, 30, 40}, 0.0f);  // the position's four words, w included
}

TEST_F(CompositeRotationTest, BuildersComposeSingleAxisRotations) {
  PutFloats(kAngles, {0.3f, -0.7f, 1.1f, 7.5f});
  Matrix44::SetRotationX(kA, 0.3f);
  Matrix44::SetRotationY(kB, -0.7f);
  Matrix44::SetRotationZ(kC, 1.1f);

  Product(kExpected, kC, kB);
  Product(kExpected, kExpected, kA);
  guest::Call<void>(0x821F2560, kM, kAngles);
  ExpectMatricesNear(kM, kExpected);

  Product(kExpected, kB, kC);
  Matrix44::SetRotationYZ(kM, kAngles);
  ExpectMatricesNear(kM, kExpected);

  Product(kExpected, kA, kB);
  Matrix44::SetRotationXY(kM, kAngles);
  ExpectMatricesNear(kM, kExpected);
}

TEST_F(CompositeRotationTest, BuildersWrapEachAngleOnceAndMayReadInsideTheMatrix) {
  const float full = AngleFullTurn.value();
  PutFloats(kAngles, {4.0f, -4.0f, 0.5f});
  Matrix44::SetRotationZYX(kM, kAngles);
  PutFloats(kAngles, {4.0f - full, -4.0f + full, 0.5f});
  Matrix44::SetRotationZYX(kExpected, kAngles);
  ExpectMatricesNear(kM, kExpected, 0.0f);

  // The angle vector is read whole first, so it may lie in the matrix it builds.
  PutFloats(kM + 48, {0.3f, -0.7f, 1.1f, 1.0f});
  PutFloats(kAngles, {0.3f, -0.7f, 1.1f});
  Matrix44::SetRotationZYX(kM, kM + 48);
  Matrix44::SetRotationZYX(kExpected, kAngles);
  ExpectMatricesNear(kM, kExpected, 0.0f);

  // x = y = 0 gives the identity whatever z, and row 3 is reset.
  PutFloats(kAngles, {0, 0, 2.5f});
  PutFloats(kM, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  Matrix44::SetRotationXY(kM, kAngles);
  ExpectFloatsNear(kM, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.0f);
}

struct Decomposition {
  void (*set)(u32, u32);
  void (*get)(u32, u32);
};

TEST_F(CompositeRotationTest, DecompositionsRecoverTheBuildersAngles) {
  for (const Decomposition& d : {Decomposition{Matrix44::SetRotationXYX, Matrix44::GetRotationXYX},
                                 Decomposition{Matrix44::SetRotationEuler, Matrix44::GetRotationEuler}}) {
    for (const auto& angles : {std::initializer_list<float>{0.3f, 0.7f, 1.1f}, {-2.0f, 1.2f, 3.0f}}) {
      PutFloats(kAngles, angles);
      d.set(kM, kAngles);
      PutFloats(kA, {0, 0, 0, 7.5f});
      d.get(kM, kA);
      std::vector<float> expected(angles);
      expected.push_back(7.5f);  // w is not written
      ExpectFloatsNear(kA, {expected[0], expected[1], expected[2], expected[3]});
    }
  }
}

TEST_F(CompositeRotationTest, DecompositionsOfSingleAxisRotations) {
  const float half = AngleHalfTurn.value();
  struct Case {
    void (*build)(u32, float);
    float angle;
    std::initializer_list<float> xyx;
    std::initializer_list<float> euler;
  } cases[] = {
      {Matrix44::SetRotationX, 0.0f, {0, 0, 0}, {0, 0, 0}},  // the identity is degenerate
      {Matrix44::SetRotationX, 0.5f, {0, 0, 0.5f}, {0.5f, 0, 0}},
      {Matrix44::SetRotationZ, 0.5f, {half / 2, 0.5f, -half / 2}, {0, 0, 0.5f}},
      // A half turn about y maps x onto −x: degenerate, and the second probe is not turned back
      // by the y angle.
      {Matrix44::SetRotationY, half, {0, half, half}, {half, half, 0}},
  };
  for (const Case& c : cases) {
    c.build(kM, c.angle);
    Matrix44::GetRotationXYX(kM, kA);
    ExpectFloatsNear(kA, c.xyx);
    Matrix44::GetRotationEuler(kM, kA);
    ExpectFloatsNear(kA, c.euler);
  }
}

}  // namespace
}  // namespace game
