#include "game/system/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/core/maths_test_support.h"
#include "game/core/matrix.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::ExpectFloatsNear;
using maths_test::ExpectMatricesNear;
using maths_test::GetFloats;
using maths_test::kScratch;
using maths_test::PutFloats;

constexpr u32 kQ = kScratch;
constexpr u32 kA = kScratch + 0x10;
constexpr u32 kB = kScratch + 0x20;
constexpr u32 kV = kScratch + 0x30;
constexpr u32 kM = kScratch + 0x40;
constexpr u32 kN = kScratch + 0x80;

const float kSqrtHalf = std::sqrt(0.5f);

using QuaternionTest = testing_support::ConsoleMemoryTest;

TEST_F(QuaternionTest, ToMatrix44) {
  struct Case {
    std::initializer_list<float> q;
    std::initializer_list<float> matrix;
  } cases[] = {
      {{0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {{0, 0, 0, 2}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},  // w² is not used
      {{2, 0, 0, 0}, {1, 0, 0, 0, 0, -7, 0, 0, 0, 0, -7, 0, 0, 0, 0, 1}},
      // A quarter turn about z in the row-vector convention: x goes to y.
      {{0, 0, kSqrtHalf, kSqrtHalf}, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    PutFloats(kQ, c.q);
    Quaternion::ToMatrix44(kQ, kM);
    ExpectFloatsNear(kM, c.matrix, 1e-6f);
  }

  PutFloats(kQ, {0, 0, kSqrtHalf, kSqrtHalf});
  PutFloats(kM + 48, {5, 6, 7, 8});
  Quaternion::ToMatrix44Rotation(kQ, kM);
  ExpectFloatsNear(kM, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 8}, 1e-6f);
}

TEST_F(QuaternionTest, EulerAndAxisAngleAgreeWithTheMatrixBuilders) {
  PutFloats(kV, {0.3f, 0.7f, 1.1f});
  Quaternion::SetEulerFromVector(kQ, kV);
  Quaternion::ToMatrix44(kQ, kM);
  Matrix44::SetRotationEuler(kN, kV);  // x first, then y, then z
  ExpectMatricesNear(kM, kN);

  Quaternion::SetEuler(kQ, 0, 0, 0);
  ExpectFloatsNear(kQ, {0, 0, 0, 1}, 0.0f);

  Quaternion::SetEuler(kQ, 0.8f, 0, 0);
  PutFloats(kV, {1, 0, 0});
  Quaternion::SetAxisAngle(kA, kV, 0.8f);
  for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(guest::LoadF32(kQ + 4 * i), guest::LoadF32(kA + 4 * i), 1e-6f);

  // The caller's axis is copied before it is normalised.
  PutFloats(kV, {0, 0, 3, 9});
  Quaternion::SetAxisAngle(kQ, kV, 1.0f);
  ExpectFloatsNear(kQ, {0, 0, std::sin(0.5f), std::cos(0.5f)}, 1e-6f);
  ExpectFloatsNear(kV, {0, 0, 3, 9}, 0.0f);
}

TEST_F(QuaternionTest, MultiplyIsTheHamiltonProductAndMayAlias) {
  PutFloats(kA, {1, 0, 0, 0});  // i
  PutFloats(kB, {0, 1, 0, 0});  // j
  Quaternion::Multiply(kQ, kA, kB);
  ExpectFloatsNear(kQ, {0, 0, 1, 0}, 0.0f);  // i·j = k
  Quaternion::Multiply(kQ, kB, kA);
  ExpectFloatsNear(kQ, {0, 0, -1, 0}, 0.0f);

  PutFloats(kA, {0.1f, 0.2f, 0.3f, 0.9f});
  PutFloats(kB, {0, 0, 0, 1});
  Quaternion::Multiply(kQ, kA, kB);
  ExpectFloatsNear(kQ, {0.1f, 0.2f, 0.3f, 0.9f}, 0.0f);
  Quaternion::Multiply(kQ, kB, kA);
  ExpectFloatsNear(kQ, {0.1f, 0.2f, 0.3f, 0.9f}, 0.0f);

  PutFloats(kB, {-0.4f, 0.5f, 0.1f, 0.7f});
  Quaternion::Multiply(kQ, kA, kB);
  const std::vector<float> expected = GetFloats(kQ, 4);
  Quaternion::Multiply(kA, kA, kB);  // d equal to a
  ExpectFloatsNear(kA, {expected[0], expected[1], expected[2], expected[3]}, 0.0f);
}

TEST_F(QuaternionTest, SlerpTakesTheShorterWay) {
  // With a negative dot product a is negated: t = 0 gives −a.
  PutFloats(kA, {0, 0, kSqrtHalf, kSqrtHalf});
  PutFloats(kB, {0, 0, 0, -1});
  Quaternion::Slerp(kQ, kA, kB, 0.0f);
  ExpectFloatsNear(kQ, {0, 0, -kSqrtHalf, -kSqrtHalf});
  Quaternion::Slerp(kQ, kA, kB, 1.0f);
  ExpectFloatsNear(kQ, {0, 0, 0, -1});

  // Halfway from the identity to a quarter turn about z is an eighth of a turn.
  PutFloats(kA, {0, 0, 0, 1});
  PutFloats(kB, {0, 0, kSqrtHalf, kSqrtHalf});
  Quaternion::Slerp(kQ, kA, kB, 0.5f);
  ExpectFloatsNear(kQ, {0, 0, std::sin(0.3926991f), std::cos(0.3926991f)});

  // Equal inputs take the linear branch and give the input for every t.
  for (float t : {0.0f, 0.3f, 1.0f, 1.7f}) {
    Quaternion::Slerp(kQ, kB, kB, t);
    ExpectFloatsNear(kQ, {0, 0, kSqrtHalf, kSqrtHalf}, 1e-6f);
  }

  // A NaN dot product takes the opposite case, which blends only x, y and z and keeps a.z as w.
  PutFloats(kA, {0.1f, 0.2f, 0.3f, 0.9f});
  PutFloats(kB, {std::nanf(""), 0, 0, 1});
  Quaternion::Slerp(kQ, kA, kB, 0.0f);
  ExpectFloatsNear(kQ, {0.1f, 0.2f, 0.3f, 0.3f});
}

TEST_F(QuaternionTest, SetFromMatrix44InvertsToMatrix44) {
  Matrix44::SetIdentity(kM);
  Quaternion::SetFromMatrix44(kQ, kM);
  ExpectFloatsNear(kQ, {0, 0, 0, 1}, 0.0f);

  // A half turn about y (trace −1) takes the branch with i = 1.
  PutFloats(kQ, {0, 1, 0, 0});
  Quaternion::ToMatrix44(kQ, kM);
  Quaternion::SetFromMatrix44(kA, kM);
  ExpectFloatsNear(kA, {0, 1, 0, 0}, 1e-6f);

  const std::initializer_list<float> unit[] = {
      {0.1f, 0.2f, 0.3f, 0.927362f},   // positive trace
      {0.9f, 0.1f, -0.3f, 0.3f},       // x largest
      {0.1f, -0.2f, 0.95f, 0.2179449f},  // z largest
  };
  for (const auto& q : unit) {
    PutFloats(kQ, q);
    Quaternion::ToMatrix44(kQ, kM);
    Quaternion::SetFromMatrix44(kA, kM);
    const std::vector<float> got = GetFloats(kA, 4);
    const float sign = got[3] * *(q.begin() + 3) < 0 ? -1.0f : 1.0f;  // q or its negation
    size_t i = 0;
    for (float e : q) EXPECT_NEAR(got[i++] * sign, e, 2e-4f);
  }
}

TEST_F(QuaternionTest, SetRotationBetweenTwoDirections) {
  PutFloats(kA, {1, 0, 0});
  PutFloats(kB, {0, 1, 0});
  Quaternion::SetRotationBetween(kQ, kA, kB);
  ExpectFloatsNear(kQ, {0, 0, kSqrtHalf, kSqrtHalf});
  Quaternion::ToMatrix44(kQ, kM);
  PutFloats(kV, {1, 0, 0, 0});
  TransformVector4InPlace(kV, kM);
  ExpectFloatsNear(kV, {0, 1, 0, 0});  // a is taken to b

  for (const auto& b : {std::initializer_list<float>{1, 0, 0}, {-1, 0, 0}}) {
    PutFloats(kB, b);
    Quaternion::SetRotationBetween(kQ, kA, kB);
    ExpectFloatsNear(kQ, {0, 0, 0, 1}, 0.0f);
  }
}

}  // namespace
}  // namespace game
