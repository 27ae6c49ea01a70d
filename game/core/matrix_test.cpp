#include "game/core/matrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "game/core/maths_test_support.h"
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
using maths_test::PutMatrix;

using MatrixTest = testing_support::ConsoleMemoryTest;

constexpr u32 kM = kScratch;
constexpr u32 kN = kScratch + 0x40;
constexpr u32 kV = kScratch + 0x80;
constexpr u32 kOut = kScratch + 0x90;

void PutOneToSixteen(u32 m) { PutMatrix(m, {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}}); }

TEST_F(MatrixTest, OperationsLieAtTheirConsoleAddresses) {
  EXPECT_EQ(guest::FunctionAddress(&Matrix44::SetIdentity), 0x820804F8u);
  EXPECT_EQ(guest::FunctionAddress(&Matrix44::InverseRigid), 0x8209E090u);
  EXPECT_EQ(guest::FunctionAddress(&TransformVector4InPlace), 0x821F1C00u);
  EXPECT_EQ(guest::FunctionAddress(&TransformVector4), 0x821F1CF0u);
  EXPECT_EQ(guest::FunctionAddress(&Vector3::DistanceXZ), 0x821F19D8u);
}

TEST_F(MatrixTest, TransformMultipliesTheRowVectorOnTheLeft) {
  PutOneToSixteen(kM);
  PutFloats(kV, {0.5f, -1, 2, 3});
  guest::Call<void>(0x821F1C00, kV, kM);
  ExpectFloatsNear(kV, {52.5f, 57, 61.5f, 66}, 0.0f);

  PutFloats(kV, {0.5f, -1, 2, 3});
  TransformVector4(kOut, kM, kV);
  ExpectFloatsNear(kOut, {52.5f, 57, 61.5f, 66}, 0.0f);
  TransformVector4(kV, kM, kV);  // out equal to v
  ExpectFloatsNear(kV, {52.5f, 57, 61.5f, 66}, 0.0f);

  // All reads come before the first store, so out may even overlap the matrix.
  PutFloats(kV, {0.5f, -1, 2, 3});
  TransformVector4(kM + 16, kM, kV);
  ExpectFloatsNear(kM + 16, {52.5f, 57, 61.5f, 66}, 0.0f);

  Matrix44::SetIdentity(kM);
  PutFloats(kV, {0.5f, -1, 2, 3});
  TransformVector4InPlace(kV, kM);
  ExpectFloatsNear(kV, {0.5f, -1, 2, 3}, 0.0f);
}

TEST_F(MatrixTest, IdentityAndTransposes) {
  PutOneToSixteen(kM);
  Matrix44::SetIdentity(kM);
  ExpectFloatsNear(kM, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.0f);

  PutOneToSixteen(kM);
  Matrix44::Transpose(kN, kM);
  ExpectFloatsNear(kN, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}, 0.0f);
  Matrix44::Transpose(kM, kM);  // destination may be the source
  ExpectMatricesNear(kM, kN, 0.0f);

  PutOneToSixteen(kM);
  Matrix44::TransposeInPlace(kM);
  ExpectMatricesNear(kM, kN, 0.0f);
  Matrix44::TransposeInPlace(kM);
  ExpectFloatsNear(kM, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0.0f);
}

TEST_F(MatrixTest, MultiplyInPlaceFormsTheProductFromTheEntryValues) {
  PutOneToSixteen(kM);
  Matrix44::SetIdentity(kN);
  Matrix44::MultiplyInPlace(kM, kN);
  ExpectFloatsNear(kM, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0.0f);
  // A matrix by itself gives its square, not a mixture of old and new rows.
  Matrix44::MultiplyInPlace(kM, kM);
  ExpectFloatsNear(kM, {90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600}, 0.0f);
}

TEST_F(MatrixTest, InverseRigidUndoesARotationAndTranslation) {
  // A rotation about z by 30 degrees, then a translation, with junk in column 3.
  const float c = 0.8660254f;
  const float s = 0.5f;
  PutMatrix(kM, {{{c, s, 0, 7}, {-s, c, 0, 7}, {0, 0, 1, 7}, {10, 20, 30, 7}}});
  Matrix44::InverseRigid(kN, kM);
  ExpectFloatsNear(kN, {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0}, 0.0f);
  // −(t · Rᵀ): (−(10c + 20s), −(−10s + 20c), −30).
  ExpectFloatsNear(kN + 48, {-(10 * c + 20 * s), -(-10 * s + 20 * c), -30, 1});

  // A point taken there and back again (with an affine column 3).
  PutFloats(kM + 12, {0});
  PutFloats(kM + 28, {0});
  PutFloats(kM + 44, {0});
  PutFloats(kM + 60, {1});
  PutFloats(kV, {1, 2, 3, 1});
  TransformVector4InPlace(kV, kM);
  TransformVector4InPlace(kV, kN);
  ExpectFloatsNear(kV, {1, 2, 3, 1});

  guest::Call<void>(0x8209E090, kM, kM);  // in place
  ExpectMatricesNear(kM, kN, 0.0f);
}

// Transform runs on the CPU's fused multiply-add where there is one; each step must still round
// once, as std::fma does, so the bits equal the steps written out here (values whose products
// carry more bits than a float, where a fused and an unfused step differ).
TEST_F(MatrixTest, TransformGivesTheBitsOfItsFusedStepsOnEveryCpu) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (int run = 0; run < 2000; ++run) {
    maths::Float4 v;
    maths::Float44 m;
    for (float& x : v) x = value(random);
    for (auto& row : m.m) {
      for (float& x : row) x = value(random);
    }
    const maths::Float4 out = maths::Transform(v, m);
    for (int j = 0; j < 4; ++j) {
      const float sum = std::fma(v[3], m.m[3][j], std::fma(v[2], m.m[2][j], std::fma(v[1], m.m[1][j], v[0] * m.m[0][j])));
      ASSERT_EQ(std::bit_cast<u32>(out[j]), std::bit_cast<u32>(sum)) << "run " << run << " lane " << j;
    }
  }
}

}  // namespace
}  // namespace game
