#include "game/core/bound_sphere.h"

#include <gtest/gtest.h>

#include "game/core/maths_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::ExpectFloatsNear;
using maths_test::kScratch;
using maths_test::PutFloats;

using BoundSphereTest = testing_support::ConsoleMemoryTest;

constexpr u32 kNodeA = kScratch;
constexpr u32 kNodeB = kScratch + 0x40;
constexpr u32 kSphereA = kNodeA + 0x10;
constexpr u32 kSphereB = kNodeB + 0x10;

// centre (x, y, z), w 1.0, radius and flags into the sphere at `sphere`.
void PutSphere(u32 sphere, float x, float y, float z, float radius, u32 flags = 0) {
  PutFloats(sphere, {x, y, z, 1.0f, radius});
  guest::Store32(sphere + 0x14, flags);
}

TEST_F(BoundSphereTest, ResetLeavesTheFlags) {
  PutSphere(kSphereA, 1, 2, 3, 4, 0x55);
  guest::StoreF32(kSphereA + 12, 0.0f);
  BoundSphere::Reset(kSphereA);
  ExpectFloatsNear(kSphereA, {0, 0, 0, 1, 0}, 0.0f);
  EXPECT_EQ(guest::Load32(kSphereA + 0x14), 0x55u);
}

TEST_F(BoundSphereTest, EncloseCoversTheUnionOfTheBoxesAxisByAxis) {
  struct Case {
    float radius;
    float node[4];  // x, y, z, radius
    std::initializer_list<float> expected;  // x, y, z, w, radius
  } cases[] = {
      {1, {3, 0, 0, 1}, {1.5f, 0, 0, 1, 2.5f}},
      {1, {3, 3, 0, 1}, {1.5f, 1.5f, 0, 1, 2.5f}},  // does not contain all of the second sphere
      {5, {1, 1, 1, 1}, {0, 0, 0, 1, 5}},
      {1, {0, 0, 4, 0.5f}, {0, 0, 1.75f, 1, 2.75f}},
  };
  for (const Case& c : cases) {
    PutSphere(kSphereA, 0, 0, 0, c.radius, 0x77);
    guest::StoreF32(kSphereA + 12, 2.0f);  // w is not written
    PutSphere(kSphereB, c.node[0], c.node[1], c.node[2], c.node[3]);
    BoundSphere::Enclose(kSphereA, kNodeB);
    std::vector<float> expected(c.expected);
    expected[3] = 2.0f;
    ExpectFloatsNear(kSphereA, {expected[0], expected[1], expected[2], expected[3], expected[4]}, 0.0f);
    EXPECT_EQ(guest::Load32(kSphereA + 0x14), 0x77u);
  }
}

TEST_F(BoundSphereTest, OverlapIsStrictAndCubesCountTouching) {
  PutSphere(kSphereA, 0, 0, 0, 1);
  struct Case {
    float x;
    u32 overlaps;
    u32 cubes;
  } cases[] = {{1.5f, 1, 1}, {2.0f, 0, 1}, {2.1f, 0, 0}, {-1.9f, 1, 1}};
  for (const Case& c : cases) {
    PutSphere(kSphereB, c.x, 0, 0, 1);
    EXPECT_EQ(SphereNode::Overlaps(kNodeA, kNodeB), c.overlaps) << c.x;
    EXPECT_EQ(BoundSphere::CubesOverlap(kSphereA, kSphereB), c.cubes) << c.x;
    EXPECT_EQ(SphereNode::CubesOverlap(kNodeA, kSphereB), c.cubes) << c.x;
  }
  // The cube test reaches along every axis, diagonals included.
  PutSphere(kSphereB, 1.9f, 1.9f, -1.9f, 1);
  EXPECT_EQ(BoundSphere::CubesOverlap(kSphereA, kSphereB), 1u);
  EXPECT_EQ(SphereNode::Overlaps(kNodeA, kNodeB), 0u);
}

TEST_F(BoundSphereTest, MergeMakesTheSmallestSphereHoldingBoth) {
  struct Case {
    float a[4];  // x, y, z, radius
    float b[4];
    std::initializer_list<float> a_after;  // x, y, z, w, radius
    u32 a_flags_after;
    std::initializer_list<float> b_after;
  } cases[] = {
      {{0, 0, 0, 1}, {3, 0, 0, 1}, {1.5f, 0, 0, 1, 2.5f}, 0xA, {3, 0, 0, 1, 1}},
      {{0, 0, 0, 5}, {1, 0, 0, 1}, {0, 0, 0, 1, 5}, 0xA, {1, 0, 0, 1, 1}},  // b inside a
      {{0, 0, 0, 1}, {1, 0, 0, 5}, {1, 0, 0, 1, 5}, 0xB, {1, 0, 0, 1, 5}},  // a inside b
      // Swapped first: a ends with b's old flags, b holds the old a.
      {{0, 0, 0, 1}, {4, 0, 0, 2}, {2.5f, 0, 0, 1, 3.5f}, 0xB, {0, 0, 0, 1, 1}},
      {{2, 2, 2, 1}, {2, 2, 2, 1}, {2, 2, 2, 1, 1}, 0xA, {2, 2, 2, 1, 1}},  // equal spheres
  };
  for (const Case& c : cases) {
    PutSphere(kSphereA, c.a[0], c.a[1], c.a[2], c.a[3], 0xA);
    PutSphere(kSphereB, c.b[0], c.b[1], c.b[2], c.b[3], 0xB);
    BoundSphere::Merge(kNodeA, kNodeB);
    ExpectFloatsNear(kSphereA, c.a_after, 0.0f);
    EXPECT_EQ(guest::Load32(kSphereA + 0x14), c.a_flags_after);
    ExpectFloatsNear(kSphereB, c.b_after, 0.0f);
  }
}

}  // namespace
}  // namespace game
