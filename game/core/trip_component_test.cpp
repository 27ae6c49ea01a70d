#include "game/core/trip_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/composite_rotation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap_creation.h"
#include "game/core/maths_test_support.h"
#include "game/core/trip_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using maths_test::ExpectFloatsNear;
using maths_test::PutFloats;
using trip_testing::TestArea;
using trip_testing::TripBlock;

constexpr u32 kBlock = 0x10000000;
constexpr u32 kTripNode = 0x10100000;
constexpr u32 kSphere = kTripNode + 0x10;
constexpr u32 kTripList = 0x10100100;
constexpr u32 kTripStatistics = 0x10100200;

// Area A of most tests: the identity and the triangle (0, 0), (10, 0), (0, 10).
constexpr u8 kGroupA = 0x34;
TestArea AreaA() {
  TestArea a;
  a.idMiddle = 0x12;
  a.group = kGroupA;
  return a;
}

class TripComponentTest : public testing_support::GameHeapTest {
 protected:
  // A component in heap 0 built from the block of `areas`, of `size` bytes (the block's own size
  // when 0).
  u32 Build(const std::vector<TestArea>& areas, u32 size = 0) {
    const std::vector<u8> block = TripBlock(areas);
    guest::WriteBytes(kBlock, block.data(), block.size());
    const u32 object = OperatorNew(sizeof(TripComponent));
    std::memset(guest::HostAddress(object), 0xCC, sizeof(TripComponent));
    return TripComponent::Construct(object, kBlock, size != 0 ? size : static_cast<u32>(block.size()));
  }
  static void PutSphere(float x, float y, float z, float radius = 1, u32 flags = 0) {
    PutFloats(kSphere, {x, y, z, 1, radius});
    guest::Store32(kSphere + 0x14, flags);
  }
  static void PutList(std::initializer_list<u16> indices) {
    u32 at = kTripList;
    for (u16 i : indices) {
      guest::Store16(at, i);
      at += 2;
    }
  }
  static const TripComponent& C(u32 object) { return *guest::View<TripComponent>(object); }
  static u32 Area(u32 object, u32 i) { return guest::Load32(C(object).areaTable + 4 * i); }
  static u32 FreeBytes(u32 heap) {
    GetHeapStatistics(heap, kTripStatistics);
    return guest::View<HeapStatistics>(kTripStatistics)->notAllocatedBytes;
  }
  // An empty component: no areas, no table, the empty sphere at the origin in both bounds.
  static void ExpectEmpty(u32 object) {
    EXPECT_EQ(C(object).areaCount, 0);
    EXPECT_EQ(C(object).areaTable, 0u);
    ExpectFloatsNear(object + 0x40, {0, 0, 0, 1, 0}, 0.0f);
    ExpectFloatsNear(object + 0x80, {0, 0, 0, 1, 0}, 0.0f);
    PutSphere(1, -0.5f, 1);
    EXPECT_EQ(TripComponent::Collide(object, kTripNode, 0, 0, kTripNoGroup), 0u);
  }
};

TEST_F(TripComponentTest, ConstructionCopiesTheAreasAndBoundsTheirTriangles) {
  TestArea a = AreaA();
  a.state = 0x77;  // whatever the data holds there, the tests rewrite it
  a.matrix[3] = 2.5f;
  a.matrix[7] = 9.0f;
  const u32 trip = Build({a});
  const TripComponent& c = C(trip);
  EXPECT_EQ(c.node.classTable, TripComponentTable.address());
  EXPECT_EQ(c.node.tag, MakeTag("TRIP"));
  EXPECT_EQ(c.node.payload, trip);
  EXPECT_EQ(c.node.ownsList, 0u);
  EXPECT_EQ(c.bounds.classTable, SphereNodeTable.address());
  EXPECT_EQ(c.boundsCopy.classTable, SphereNodeTable.address());
  ASSERT_EQ(c.areaCount, 1);

  // The area in big-endian order, byte for byte what the block held.
  const u32 area = Area(trip, 0);
  EXPECT_EQ(guest::LoadF32(area + 12), 2.5f);
  EXPECT_EQ(guest::LoadF32(area + 28), 9.0f);
  ExpectFloatsNear(area + 0x40, {0, 0, 10, 0, 0, 10, 20}, 0.0f);
  const TripArea& t = *guest::View<TripArea>(area);
  EXPECT_EQ(t.contactState, 0x77);
  EXPECT_EQ(t.kind, 0);
  EXPECT_EQ(t.idMiddle, 0x12);
  EXPECT_EQ(t.group, kGroupA);

  // The x range in [0][3] and [1][3] plays no part in the bounds.
  const float radius = 0.5f * std::sqrt(200.0f);
  ExpectFloatsNear(trip + 0x40, {5, 0, 5, 1, radius});
  EXPECT_NEAR(radius, 7.0711f, 1e-4f);
  for (u32 w = 0; w < 6; ++w) EXPECT_EQ(guest::Load32(trip + 0x80 + 4 * w), guest::Load32(trip + 0x40 + 4 * w)) << w;

  // Every word the data does not fill starts as 0.
  for (u32 offset : {0x20u, 0x24u, 0x28u, 0x2Cu, 0x34u, 0x38u, 0x3Cu, 0x54u, 0x58u, 0x5Cu, 0x60u, 0x64u, 0x68u,
                     0x6Cu, 0x74u, 0x78u, 0x7Cu, 0x94u, 0x98u, 0x9Cu, 0xA0u, 0xA4u, 0xA8u, 0xACu, 0xB8u, 0xBCu,
                     0xC0u, 0xC4u, 0xC8u, 0xCCu, 0xD0u, 0xD4u, 0xD8u, 0xDCu}) {
    EXPECT_EQ(guest::Load32(trip + offset), 0u) << std::hex << "word at 0x" << offset;
  }
  TripComponent::DeletingDestructor(trip, 1);
}

TEST_F(TripComponentTest, BoundsCoverTheTrianglesOfAllAreasInWorldSpace) {
  // A second area half a turn about z and moved: world = (−10 − x, 3 − y, z) for its area point.
  TestArea b = AreaA();
  b.matrix = trip_testing::RotationZ(-1, 0, -10, 3, 0);
  const u32 trip = Build({AreaA(), b});
  // World corners of b: (−10, 3, 0), (−20, 3, 0), (−10, 3, 10); with a: x −20..10, y 0..3, z 0..10.
  const float radius = 0.5f * std::sqrt(30.0f * 30.0f + 3.0f * 3.0f + 10.0f * 10.0f);
  ExpectFloatsNear(trip + 0x40, {-5, 1.5f, 5, 1, radius});
  ExpectFloatsNear(trip + 0x80, {-5, 1.5f, 5, 1, radius});
  TripComponent::DeletingDestructor(trip, 1);
}

TEST_F(TripComponentTest, ASphereOverTheTriangleLandsOnThePlane) {
  const u32 trip = Build({AreaA()});
  PutSphere(1, -0.5f, 1);
  const u32 answer = TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup);
  EXPECT_EQ(answer, AreaA().Id());
  EXPECT_EQ(answer & (kTripPushedOffCorner | kTripPushedOffEdge), 0u);
  ExpectFloatsNear(kSphere, {1, -1, 1, 1, 1});
  EXPECT_EQ(guest::View<TripArea>(Area(trip, 0))->contactState, kTripContactOverSquare);

  // The group of the area (neither 0 nor 255) sets the down vector.
  ExpectFloatsNear(trip + 0xC0, {0, AxisProbeLength.value(), 0, 1});

  // Kind 1 with the identity: only y changes as well.
  guest::View<TripArea>(Area(trip, 0))->kind = kTripKindKeepHeightOnly;
  PutSphere(2, 0.25f, 3);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup), AreaA().Id() | 0x010000);
  ExpectFloatsNear(kSphere, {2, -1, 3, 1, 1});

  // Flag 0x100 over a kind-1 area: the area answers and the sphere stays.
  PutSphere(2, 0.25f, 3, 1, kTripSphereTestOnly);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup), AreaA().Id() | 0x010000);
  ExpectFloatsNear(kSphere, {2, 0.25f, 3, 1, 1});
  TripComponent::DeletingDestructor(trip, 1);
}

TEST_F(TripComponentTest, OnATiltedAreaKind1KeepsOnlyTheNewHeight) {
  const float c = std::cos(0.5f);
  const float s = std::sin(0.5f);
  TestArea a = AreaA();
  a.matrix = trip_testing::RotationZ(c, s);
  // The world point whose area-space image is (1, −0.5, 1), and the one of (1, −1, 1).
  auto world = [&](float px, float py, float pz) { return std::array<float, 3>{px * c + py * s, py * c - px * s, pz}; };
  const auto start = world(1, -0.5f, 1);
  const auto landed = world(1, -1, 1);

  const u32 trip = Build({a});
  PutSphere(start[0], start[1], start[2]);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup), a.Id());
  ExpectFloatsNear(kSphere, {landed[0], landed[1], landed[2], 1});

  guest::View<TripArea>(Area(trip, 0))->kind = kTripKindKeepHeightOnly;
  PutSphere(start[0], start[1], start[2]);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup), a.Id() | 0x010000);
  ExpectFloatsNear(kSphere, {start[0], landed[1], start[2], 1});
  PutList({0});
  PutSphere(start[0], start[1], start[2]);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 1, kTripNoGroup), a.Id() | 0x010000);
  ExpectFloatsNear(kSphere, {start[0], landed[1], start[2], 1});

  // Group 0 leaves the down vector alone; another group sets the area's own −y in world space.
  guest::View<TripArea>(Area(trip, 0))->group = 0;
  PutFloats(trip + 0xC0, {9, 9, 9, 9});
  PutSphere(start[0], start[1], start[2]);
  TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup);
  ExpectFloatsNear(trip + 0xC0, {9, 9, 9, 9}, 0.0f);
  guest::View<TripArea>(Area(trip, 0))->group = 5;
  PutSphere(start[0], start[1], start[2]);
  TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup);
  const float probe = AxisProbeLength.value();
  ExpectFloatsNear(trip + 0xC0, {probe * s, probe * c, 0, 1});
  TripComponent::DeletingDestructor(trip, 1);
}

TEST_F(TripComponentTest, CornerAndEdgePassesPushTheSphereOff) {
  const u32 trip = Build({AreaA()});
  // Near corner (0, 0) but outside the triangle, over the square.
  PutSphere(-0.5f, -0.3f, -0.5f);
  const u32 answer = TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup);
  EXPECT_EQ(answer, AreaA().Id() | kTripPushedOffCorner);
  const std::vector<float> centre = maths_test::GetFloats(kSphere, 3);
  EXPECT_NEAR(std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]), 1.0f, 1e-5f);
  EXPECT_LT(centre[0], 0.0f);
  EXPECT_LT(centre[2], 0.0f);

  // Just outside the first edge, far from every corner.
  PutSphere(5, -0.5f, -0.3f);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup), AreaA().Id() | kTripPushedOffEdge);
  ExpectFloatsNear(kSphere, {5, -0.8575f, -0.5145f, 1});

  // The listed form has no corner pass.
  PutList({0});
  PutSphere(-0.5f, -0.3f, -0.5f);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 1, kTripNoGroup), 0u);
  ExpectFloatsNear(kSphere, {-0.5f, -0.3f, -0.5f, 1});
  // ... but an edge pass.
  PutSphere(5, -0.5f, -0.3f);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 1, kTripNoGroup), AreaA().Id() | kTripPushedOffEdge);
  ExpectFloatsNear(kSphere, {5, -0.8575f, -0.5145f, 1});
  TripComponent::DeletingDestructor(trip, 1);
}

TEST_F(TripComponentTest, ListedQueries) {
  TestArea b = AreaA();
  b.idMiddle = 0x40;
  b.group = 0x07;
  TestArea silent = AreaA();
  silent.kind = 0xFF;
  silent.idMiddle = 0xFF;
  silent.group = 0xFF;
  const u32 trip = Build({AreaA(), b, silent});

  // Both accepting areas answer: the OR of their ids; the down vector comes from one with a group.
  PutList({0, 1});
  PutSphere(1, -0.5f, 1);
  PutFloats(trip + 0xC0, {9, 9, 9, 9});
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 2, kTripNoGroup), AreaA().Id() | b.Id());
  ExpectFloatsNear(kSphere, {1, -1, 1, 1});
  ExpectFloatsNear(trip + 0xC0, {0, AxisProbeLength.value(), 0, 1});

  // The excluded group leaves its areas out.
  PutSphere(1, -0.5f, 1);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 2, kGroupA), b.Id());
  PutList({0});
  PutSphere(1, -0.5f, 1);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 1, kGroupA), 0u);
  ExpectFloatsNear(kSphere, {1, -0.5f, 1, 1});
  EXPECT_EQ(guest::View<TripArea>(Area(trip, 0))->contactState, kTripContactNone);
  // Without a list the excluded group plays no part.
  PutSphere(1, -0.5f, 1);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, 0, 0, kGroupA), AreaA().Id());

  // An id of 0xFFFFFF lands the sphere but adds nothing; alone, it answers 0. Its group, 255,
  // leaves the down vector alone.
  PutList({2});
  PutSphere(1, -0.5f, 1);
  PutFloats(trip + 0xC0, {9, 9, 9, 9});
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 1, kTripNoGroup), 0u);
  ExpectFloatsNear(kSphere, {1, -1, 1, 1});
  ExpectFloatsNear(trip + 0xC0, {9, 9, 9, 9}, 0.0f);
  PutList({2, 1});
  PutSphere(1, -0.5f, 1);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 2, kTripNoGroup), b.Id());

  // A count of 0 or less answers nothing.
  PutSphere(1, -0.5f, 1);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 0, kTripNoGroup), 0u);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, -3, kTripNoGroup), 0u);
  TripComponent::DeletingDestructor(trip, 1);
}

TEST_F(TripComponentTest, AListedIndexBeyondTheAreasIsSkippedAndLogged) {
  const u32 trip = Build({AreaA()});
  testing_support::LogCapture log;
  PutList({1, 0xFFFF, 0});
  PutSphere(1, -0.5f, 1);
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 3, kTripNoGroup), AreaA().Id());
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core",
                      "TRIP: listed index 1 at 10100100 is not below the area count 1; skipped"));
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core",
                      "TRIP: listed index 65535 at 10100102 is not below the area count 1; skipped"));
  TripComponent::DeletingDestructor(trip, 1);
}

TEST_F(TripComponentTest, HowFlagsAndKindsChooseTheResolution) {
  struct Case {
    u8 kind;
    u32 flags;
    bool answers;
    bool moves;
  } cases[] = {
      {0, 0, true, true},
      {0, kTripSphereIgnoreAreas, false, false},
      {0, kTripSphereTestOnly, true, false},
      {0, kTripSphereTestOnly | kTripSphereIgnoreAreas, true, false},  // 0x100 wins over 0x2
      {2, 0, false, false},
      {2, kTripSphereResolveKind2, true, true},
      {2, kTripSphereResolveKind2 | kTripSphereTestOnly, true, false},
      {3, kTripSphereIgnoreAreas | kTripSphereTestOnly, true, true},
      {7, 0, true, true},
      {7, kTripSphereIgnoreAreas, false, false},
  };
  for (const Case& c : cases) {
    TestArea a = AreaA();
    a.kind = c.kind;
    const u32 trip = Build({a});
    PutSphere(1, -0.5f, 1, 1, c.flags);
    EXPECT_EQ(TripComponent::Collide(trip, kTripNode, 0, 0, kTripNoGroup), c.answers ? a.Id() : 0u)
        << int{c.kind} << " " << c.flags;
    EXPECT_NEAR(guest::LoadF32(kSphere + 4), c.moves ? -1.0f : -0.5f, 1e-6f) << int{c.kind} << " " << c.flags;
    TripComponent::DeletingDestructor(trip, 1);
  }
}

TEST_F(TripComponentTest, DestroyingFreesEveryAreaAndTheTable) {
  const u32 free_before = FreeBytes(0);
  const std::string walk_before = heap_testing::CheckHeap(0);
  const u32 trip = Build({AreaA(), AreaA(), AreaA()});
  EXPECT_LT(FreeBytes(0), free_before);
  // Deleted through its class table, as the stage's component list does.
  guest::CallVirtual<void>(trip, TaggedNode::kDeletingDestructorSlot, 1u);
  EXPECT_EQ(FreeBytes(0), free_before);
  EXPECT_EQ(heap_testing::CheckHeap(0), walk_before);
  EXPECT_EQ(heap_testing::Header(0, 0).nextFree, 1u) << "heap 0 is one free block again";
}

TEST_F(TripComponentTest, ABlockTooShortForItsCountGivesAnEmptyComponent) {
  testing_support::LogCapture log;
  const u32 free_before = FreeBytes(0);
  const std::vector<u8> two = TripBlock({AreaA(), AreaA()});
  struct Case {
    u32 size;
    u32 count;  // written into the block's second word
    const char* message;
  } cases[] = {
      {8 + 96 * 2 - 1, 2, "TRIP: a block of 199 bytes at 10000000 cannot hold its 2 areas; no areas"},
      {8 + 96 * 2, 3, "TRIP: a block of 200 bytes at 10000000 cannot hold its 3 areas; no areas"},
      {8 + 96 * 2, 0xFFFFFFFF, "TRIP: a block of 200 bytes at 10000000 cannot hold its 4294967295 areas; no areas"},
      {8 + 96 * 2, 0x02AAAAAB, "TRIP: a block of 200 bytes at 10000000 cannot hold its 44739243 areas; no areas"},
      {7, 2, "TRIP: a block of 7 bytes at 10000000 is too short for its header; no areas"},
      {0, 2, "TRIP: a block of 0 bytes at 10000000 is too short for its header; no areas"},
  };
  for (const Case& c : cases) {
    std::vector<u8> block = two;
    std::memcpy(block.data() + 4, &c.count, 4);  // the host is little-endian, as the data
    guest::WriteBytes(kBlock, block.data(), block.size());
    const u32 object = OperatorNew(sizeof(TripComponent));
    TripComponent::Construct(object, kBlock, c.size);
    ExpectEmpty(object);
    EXPECT_TRUE(log.Has(spdlog::level::err, "core", c.message)) << c.message;
    TripComponent::DeletingDestructor(object, 1);
    EXPECT_EQ(FreeBytes(0), free_before);
  }
}

TEST_F(TripComponentTest, NoAreasGiveTheEmptySphereAtTheOrigin) {
  const u32 trip = Build({});
  ExpectEmpty(trip);
  PutList({0});
  EXPECT_EQ(TripComponent::Collide(trip, kTripNode, kTripList, 1, kTripNoGroup), 0u);
  TripComponent::DeletingDestructor(trip, 1);
}

// Takes heap 0 whole except for a hole that holds blocks of the given sizes, made in that order.
void LeaveHoleFor(std::initializer_list<std::pair<u32, bool>> blocks) {
  std::vector<u32> hole;
  for (auto [size, array] : blocks) hole.push_back(array ? OperatorNewArray(size) : OperatorNew(size));
  for (u32 size : {0x10000u, 0x1000u, 0x100u, 0x10u}) {
    while (OperatorNew(size) != 0) {
    }
  }
  for (u32 block : hole) OperatorDelete(block);
}

TEST_F(TripComponentTest, WithoutMemoryForTheTableOrAnAreaTheComponentIsEmpty) {
  const std::vector<u8> block = TripBlock({AreaA(), AreaA(), AreaA()});
  guest::WriteBytes(kBlock, block.data(), block.size());
  const u32 object = 0x10200000;  // the component itself outside the heap
  testing_support::LogCapture log;

  // Room for the table and one area: the second area fails and the first is given back.
  LeaveHoleFor({{12, true}, {96, false}});
  u32 free_before = FreeBytes(0);
  TripComponent::Construct(object, kBlock, static_cast<u32>(block.size()));
  ExpectEmpty(object);
  EXPECT_TRUE(log.Has(spdlog::level::err, "core", "TRIP: no memory for area 1 of 3"));
  EXPECT_EQ(FreeBytes(0), free_before);
  EXPECT_EQ(heap_testing::CheckHeap(0), "");
  TripComponent::Destruct(object);

  // No room even for the table.
  while (OperatorNew(0x10) != 0) {
  }
  free_before = FreeBytes(0);
  TripComponent::Construct(object, kBlock, static_cast<u32>(block.size()));
  ExpectEmpty(object);
  EXPECT_TRUE(log.Has(spdlog::level::err, "core", "TRIP: no memory for the table of 3 areas"));
  EXPECT_EQ(FreeBytes(0), free_before);
  TripComponent::Destruct(object);
}

}  // namespace
}  // namespace game
