#include "game/core/vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/core/maths_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::ExpectFloatsNear;
using maths_test::kScratch;
using maths_test::PutFloats;

using VectorTest = testing_support::ConsoleMemoryTest;

constexpr u32 kA = kScratch;
constexpr u32 kB = kScratch + 0x10;
constexpr u32 kOut = kScratch + 0x20;

TEST_F(VectorTest, LengthsAndDistances) {
  PutFloats(kA, {0, 0, 0});
  EXPECT_EQ(Vector3::Length(kA), 0.0f);
  PutFloats(kA, {3, 4, 0, 99});  // the float behind z plays no part
  EXPECT_EQ(Vector3::Length(kA), 5.0f);

  PutFloats(kA, {1.5f, -2, 4.25f});
  PutFloats(kB, {-0.5f, 3, 1});
  EXPECT_EQ(Vector3::DistanceSquared(kA, kB), 39.5625f);
  EXPECT_EQ(Vector3::Distance(kA, kB), std::sqrt(39.5625f));

  PutFloats(kA, {1, 2, 3});
  PutFloats(kB, {1, -8, 3});
  EXPECT_EQ(Vector3::DistanceXZ(kA, kB), 0.0f);
  PutFloats(kB, {4, 50, 7});
  EXPECT_EQ(guest::Call<float>(0x821F19D8, kA, kB), 5.0f) << "reached at its console address";
}

TEST_F(VectorTest, RotationsAboutOneAxis) {
  struct Case {
    void (*rotate)(u32, float);
    std::initializer_list<float> expected;
  } cases[] = {
      {Vector3::RotateX, {2, 0.2356f, 5.8262f}},
      {Vector3::RotateY, {4.1523f, 3, 3.4291f}},
      {Vector3::RotateZ, {0.3169f, 3.5916f, 5}},
  };
  for (const Case& c : cases) {
    PutFloats(kA, {2, 3, 5, 7});
    c.rotate(kA, 0.5f);
    ExpectFloatsNear(kA, c.expected);
    EXPECT_EQ(guest::LoadF32(kA + 12), 7.0f) << "the fourth float is not written";
  }
}

TEST_F(VectorTest, NormalizeScalesToUnitAndClearsTheFourthFloat) {
  PutFloats(kA, {3, 0, -4, 9});
  EXPECT_EQ(Vector3::Normalize(kA), 5.0f);
  ExpectFloatsNear(kA, {0.6f, 0, -0.8f, 0}, 1e-7f);

  PutFloats(kA, {0, 0, 0, 9});
  EXPECT_EQ(Vector3::Normalize(kA), 0.0f);
  ExpectFloatsNear(kA, {0, 0, 0, 0}, 0.0f);
}

TEST_F(VectorTest, LerpBlendsFromBTowardA) {
  const struct {
    float t;
    std::initializer_list<float> expected;
  } cases[] = {
      {1.0f, {1, 2, 3, 4}},
      {0.0f, {10, 20, 30, 40}},
      {0.25f, {7.75f, 15.5f, 23.25f, 31}},
  };
  for (const auto& c : cases) {
    PutFloats(kA, {1, 2, 3, 4});
    PutFloats(kB, {10, 20, 30, 40});
    LerpVector4(kOut, kA, kB, c.t);
    ExpectFloatsNear(kOut, c.expected, 0.0f);
    LerpVector4(kB, kA, kB, c.t);  // out may be an input
    ExpectFloatsNear(kB, c.expected, 0.0f);
  }
}

}  // namespace
}  // namespace game
