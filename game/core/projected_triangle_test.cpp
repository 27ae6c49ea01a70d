#include "game/core/projected_triangle.h"

#include <gtest/gtest.h>

#include "game/core/maths_test_support.h"
#include "game/core/matrix.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::kScratch;
using maths_test::PutFloats;

constexpr u32 kPoints = kScratch;
constexpr u32 kMatrix = kScratch + 0x40;

using ProjectedTriangleTest = testing_support::ConsoleMemoryTest;

TEST_F(ProjectedTriangleTest, WindingAfterTheYFlipDecides) {
  Matrix44::SetIdentity(kMatrix);
  struct Case {
    std::initializer_list<float> corners;
    u32 positive;
  } cases[] = {
      {{0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1}, 0},
      {{0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1}, 1},
      {{0, 0, 0, 2, 0, 2, 0, 2, 2, 0, 0, 2}, 1},      // the divide by w keeps the winding
      {{0, 0, 0, 1, 1, 1, 0, 1, 2, 2, 0, 1}, 0},      // degenerate: c = 0
      {{0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1}, 0},      // a corner with w = 0
      {{0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, -1}, 0},     // a corner behind the eye
  };
  for (const Case& c : cases) {
    PutFloats(kPoints, c.corners);
    EXPECT_EQ(ProjectedTriangleHasPositiveArea(kPoints, kMatrix), c.positive);
  }
}

TEST_F(ProjectedTriangleTest, TheMatrixTransformsTheCornersFirst) {
  // A half turn about z reverses x and y, which keeps the winding; a mirror in x flips it.
  Matrix44::SetRotationZ(kMatrix, 3.1415927f);
  PutFloats(kPoints, {0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1});
  EXPECT_EQ(ProjectedTriangleHasPositiveArea(kPoints, kMatrix), 1u);
  Matrix44::SetIdentity(kMatrix);
  PutFloats(kMatrix, {-1});
  EXPECT_EQ(ProjectedTriangleHasPositiveArea(kPoints, kMatrix), 0u);
}

}  // namespace
}  // namespace game
