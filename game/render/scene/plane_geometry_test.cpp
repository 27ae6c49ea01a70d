#include "game/render/scene/plane_geometry.h"

#include <gtest/gtest.h>

#include "game/core/maths_test_support.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::ExpectFloatsNear;
using maths_test::kScratch;
using maths_test::PutFloats;

using PlaneGeometryTest = testing_support::ConsoleMemoryTest;

constexpr u32 kA0 = kScratch, kA1 = kScratch + 0x10, kB0 = kScratch + 0x20, kB1 = kScratch + 0x30;
constexpr u32 kOut = kScratch + 0x40;

void Lines(std::initializer_list<float> a0, std::initializer_list<float> a1, std::initializer_list<float> b0,
           std::initializer_list<float> b1) {
  PutFloats(kA0, a0);
  PutFloats(kA1, a1);
  PutFloats(kB0, b0);
  PutFloats(kB1, b1);
  PutFloats(kOut, {7, 7, 7, 7});
}

TEST_F(PlaneGeometryTest, LinesMeetAnywhereOnTheInfiniteLines) {
  Lines({0, 0, 5, 9}, {1, 1, 5, 9}, {0, 1, 3, 2}, {1, 0, 3, 2});
  IntersectLines2D(kOut, kA0, kA1, kB0, kB1);
  ExpectFloatsNear(kOut, {0.5f, 0.5f, 0, 1}, 0);

  // Outside both segments: x = 3 against y = 2 - x/2 meet at (3, 0.5).
  Lines({3, 0, 0, 1}, {3, 1, 0, 1}, {0, 2, 0, 1}, {2, 1, 0, 1});
  IntersectLines2D(kOut, kA0, kA1, kB0, kB1);
  ExpectFloatsNear(kOut, {3, 0.5f, 0, 1});

  // The output may be an input: everything is read first.
  Lines({0, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1});
  IntersectLines2D(kA0, kA0, kA1, kB0, kB1);
  ExpectFloatsNear(kA0, {0.5f, 0.5f, 0, 1}, 0);
}

TEST_F(PlaneGeometryTest, LinesWithoutOneMeetingPointGiveTheOrigin) {
  struct Case {
    const char* what;
    std::initializer_list<float> a0, a1, b0, b1;
  };
  const Case cases[] = {
      {"parallel", {0, 0}, {1, 1}, {0, 1}, {1, 2}},
      {"identical", {0, 0}, {1, 1}, {2, 2}, {3, 3}},
      {"a point for line A", {4, 4}, {4, 4}, {0, 1}, {1, 0}},
      {"a point for line B", {0, 1}, {1, 0}, {2, 3}, {2, 3}},
  };
  for (const Case& c : cases) {
    Lines(c.a0, c.a1, c.b0, c.b1);
    IntersectLines2D(kOut, kA0, kA1, kB0, kB1);
    SCOPED_TRACE(c.what);
    ExpectFloatsNear(kOut, {0, 0, 0, 1}, 0);
  }
}

TEST_F(PlaneGeometryTest, SquaredDistanceToALineInSpace) {
  PutFloats(kA0, {0, 1, 0, 5});
  PutFloats(kA1, {0, 0, 0, 1});
  PutFloats(kB0, {1, 0, 0, -3});  // w plays no part
  EXPECT_FLOAT_EQ(SquaredDistanceToLine(kA0, kA1, kB0), 1.0f) << "(0, 1, 0) to the x axis";

  PutFloats(kA0, {2, 3, 4, 1});
  PutFloats(kA1, {1, 1, 1, 1});
  PutFloats(kB0, {1, 1, 1, 1});
  EXPECT_FLOAT_EQ(SquaredDistanceToLine(kA0, kA1, kB0), 1.0f + 4.0f + 9.0f) << "a = b: the squared distance to a";

  PutFloats(kA0, {2, 2, 2, 1});
  PutFloats(kA1, {-1, -1, -1, 1});
  PutFloats(kB0, {1, 1, 1, 1});
  EXPECT_NEAR(SquaredDistanceToLine(kA0, kA1, kB0), 0.0f, 1e-5f) << "a point on the line, beyond b";

  PutFloats(kA0, {0, 0, 3, 1});
  PutFloats(kA1, {5, 0, 0, 1});
  PutFloats(kB0, {5, 2, 0, 1});
  EXPECT_FLOAT_EQ(SquaredDistanceToLine(kA0, kA1, kB0), 25.0f + 9.0f);
}

}  // namespace
}  // namespace game
