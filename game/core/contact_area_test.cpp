#include "game/core/contact_area.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/core/composite_rotation.h"
#include "game/core/maths_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::ExpectFloatsNear;
using maths_test::kScratch;
using maths_test::PutFloats;

constexpr u32 kArea = kScratch;
constexpr u32 kNode = kScratch + 0x100;
constexpr u32 kSphere = kNode + 0x10;
constexpr u32 kPoint = kScratch + 0x200;

class ContactAreaTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    Matrix44::SetIdentity(kArea);
    PutFloats(kArea + 0x40, {0, 0, 10, 0, 0, 10});  // triangle (0, 0), (10, 0), (0, 10)
    PutFloats(kArea + 0x58, {1.0f});                 // half size
    guest::Store8(kArea + 0x5C, 0xEE);
  }
  static void PutNode(float x, float y, float z, float radius, float w = 1.0f) {
    PutFloats(kSphere, {x, y, z, w, radius});
  }
  static u32 State() { return guest::Load8(kArea + 0x5C); }
};

TEST_F(ContactAreaTest, TestContactSortsASphereIntoBandAndSquares) {
  struct Case {
    float x, y, z;
    u32 result;
    u32 state;
  } cases[] = {
      {0, -2, 0, 1, kTripContactNone},          // −p.y = 2 ≥ r: outside the band
      {0, -1, 0, 1, kTripContactNone},          // resting on the area: −p.y = r, just outside
      {0, 1.5f, 0, 1, kTripContactNone},        // past the plane by more than r·ContactDepthFactor
      {2.5f, -0.5f, 0, 0, kTripContactNone},    // beyond the square enlarged by r
      {1.5f, -0.5f, 1.5f, 0, kTripContactNearSquare},
      {1.5f, 0.5f, 0, 0, kTripContactNearSquare},
      {0.5f, -0.5f, 0, 1, kTripContactOverSquare},
      {1.0f, 0.0f, -1.0f, 1, kTripContactOverSquare},  // the square's edge counts as inside
  };
  for (const Case& c : cases) {
    PutNode(c.x, c.y, c.z, 1, 0.0f);  // w plays no part
    EXPECT_EQ(TripArea::TestContact(kArea, kNode), c.result) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(State(), c.state) << c.x << " " << c.y << " " << c.z;
  }
}

TEST_F(ContactAreaTest, TestContactQuickRejectOnTheWorldXRange) {
  PutNode(0, -0.5f, 0, 1);
  PutFloats(kArea + 12, {2.5f});  // [0][3]: minimum x
  PutFloats(kArea + 28, {10});    // [1][3]: maximum x
  EXPECT_EQ(TripArea::TestContact(kArea, kNode), 0u);
  EXPECT_EQ(State(), kTripContactNone);
  PutNode(2, -0.5f, 0, 1);  // reaches the range: tested (centre 2 is beyond the square + r)
  EXPECT_EQ(TripArea::TestContact(kArea, kNode), 0u);
  PutNode(1.6f, -0.5f, 0, 1);
  EXPECT_EQ(TripArea::TestContact(kArea, kNode), 0u);
  EXPECT_EQ(State(), kTripContactNearSquare);

  PutFloats(kArea + 12, {0});
  PutFloats(kArea + 28, {0});  // a range of (0, 0) never rejects
  PutNode(-50, -0.5f, 0, 1);
  PutFloats(kArea + 48, {50, 0, 0});  // the area lies at world x = −50
  EXPECT_EQ(TripArea::TestContact(kArea, kNode), 1u);
  EXPECT_EQ(State(), kTripContactOverSquare);
}

TEST_F(ContactAreaTest, PointInTriangleXZEitherWinding) {
  struct Case {
    float x, y, z;
    u32 inside;
  } cases[] = {
      {1, 0, 1, 1}, {5, 0, 5, 1}, {0, 0, 0, 1}, {6, 0, 6, 0}, {-1, 0, 1, 0}, {1, 99, 1, 1}, {-1, -99, 1, 0},
  };
  const u32 triangle = kArea + 0x40;
  const u32 reversed = kScratch + 0x300;
  PutFloats(reversed, {0, 10, 10, 0, 0, 0});
  for (const Case& c : cases) {
    PutFloats(kPoint, {c.x, c.y, c.z});
    EXPECT_EQ(PointInTriangleXZ(triangle, kPoint), c.inside) << c.x << " " << c.z;
    EXPECT_EQ(PointInTriangleXZ(reversed, kPoint), c.inside) << c.x << " " << c.z;
  }
  PutFloats(reversed, {3, 3, 3, 3, 3, 3});  // all corners equal
  PutFloats(kPoint, {-7, 0, 12});
  EXPECT_EQ(PointInTriangleXZ(reversed, kPoint), 1u);
}

TEST_F(ContactAreaTest, PushOffVertexMovesTheCentreToTheRadiusFromTheCorner) {
  struct Case {
    float x, y, z;
    u32 moved;
    std::initializer_list<float> after;  // x, y, z, w
  } cases[] = {
      {0.5f, 0, 0.2f, 1, {0.9285f, 0, 0.3714f, 1}},
      {1, 0, 0, 0, {1, 0, 0, 0.25f}},  // exactly r from corner 0: unchanged
      {0, 0, 0, 1, {0, 0, 0, 1}},      // on the corner: stays there
      {9.8f, 0.3f, 0, 1, {9.4453f, 0.8321f, 0, 1}},  // corner 1
      {5, 0, 5, 0, {5, 0, 5, 0.25f}},
  };
  for (const Case& c : cases) {
    PutNode(c.x, c.y, c.z, 1, 0.25f);
    EXPECT_EQ(TripArea::PushOffVertex(kArea, kNode), c.moved) << c.x << " " << c.z;
    ExpectFloatsNear(kSphere, c.after);
  }
}

TEST_F(ContactAreaTest, PushOffEdgeMovesTheCentreStraightAwayFromTheEdge) {
  struct Case {
    float x, y, z;
    u32 moved;
    std::initializer_list<float> after;
  } cases[] = {
      {5, 0, 0.3f, 1, {5, 0, 1}},
      {5, 0, -0.3f, 1, {5, 0, -1}},
      {5, 0.5f, 0.3f, 1, {5, 0.8575f, 0.5145f}},
      {5.2f, 0, 5.2f, 1, {5.7071f, 0, 5.7071f}},
      {10, 0, 0.5f, 1, {10, 0, 1}},  // at the end of edge 0
      {5, 2, 0, 0, {5, 2, 0}},
      {5, 0, 1, 0, {5, 0, 1}},
      {5, 0, 0, 1, {5, 0, 0}},  // on the line: stays, still reported
      {0.3f, 0, 5, 1, {1, 0, 5}},  // edge 2, from (0, 10) to (0, 0)
  };
  for (const Case& c : cases) {
    PutNode(c.x, c.y, c.z, 1);
    EXPECT_EQ(TripArea::PushOffEdge(kArea, kNode), c.moved) << c.x << " " << c.y << " " << c.z;
    ExpectFloatsNear(kSphere, c.after);
    EXPECT_NEAR(guest::LoadF32(kSphere + 12), 1.0f, 1e-6f);
  }
}

TEST_F(ContactAreaTest, DownVectorIsTheAreasMinusYInWorldSpace) {
  const float probe = AxisProbeLength.value();
  TripArea::GetDownVector(kArea, kPoint);
  ExpectFloatsNear(kPoint, {0, probe, 0, 1}, 0.0f);

  // An area turned a quarter turn about x, with a translation: its −y is world ∓z.
  Matrix44::SetRotationX(kArea, 1.5707964f);
  PutFloats(kArea + 48, {5, 6, 7, 1});
  TripArea::GetDownVector(kArea, kPoint);
  ExpectFloatsNear(kPoint, {0, 0, -probe, 1});
}

}  // namespace
}  // namespace game
