#include "game/core/sphere_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/core/maths_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::ExpectFloatsNear;
using maths_test::kScratch;
using maths_test::PutFloats;

constexpr u32 kSetA = kScratch;
constexpr u32 kSetB = kScratch + 0x1000;
constexpr u32 kOut = kScratch + 0x2000;

struct Member {
  float x, y, z, w, radius;
  u32 flags = 0;
};

// A set at `set` with its member table and nodes behind it, laid out as an owner would.
void PutSet(u32 set, const std::vector<Member>& members, std::initializer_list<float> bounds = {0, 0, 0, 1, 0}) {
  const u32 table = set + 0x40;
  const u32 nodes = set + 0x100;
  guest::Store32(set + 0x00, static_cast<u32>(members.size()));
  guest::Store32(set + 0x04, static_cast<u32>(members.size()));
  guest::Store32(set + 0x08, table);
  guest::Store32(set + 0x30, nodes);
  PutFloats(set + 0x10, bounds);
  guest::Store32(set + 0x24, 0xF1A6);
  for (u32 i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    // Table order differs from storage order: the table is what counts.
    const u32 node = nodes + 0x40 * static_cast<u32>(members.size() - 1 - i);
    guest::Store32(table + 4 * i, node);
    PutFloats(node + 0x10, {m.x, m.y, m.z, m.w, m.radius});
    guest::Store32(node + 0x24, m.flags);
  }
}

using SphereSetTest = testing_support::ConsoleMemoryTest;

TEST_F(SphereSetTest, UpdateBoundsEnclosesTheActiveMembers) {
  PutSet(kSetA, {{1, 0, 0, 1, 1}, {4, 0, 0, 1, 1}});
  SphereSet::UpdateBounds(kSetA);
  ExpectFloatsNear(kSetA + 0x10, {2.5f, 0, 0, 1, 2.5f}, 0.0f);
  EXPECT_EQ(guest::Load32(kSetA + 0x24), 0xF1A6u) << "flags are never written";

  PutSet(kSetA, {{1, 0, 0, 0, 1}, {4, 0, 0, 0.5f, 1}});
  SphereSet::UpdateBounds(kSetA);
  ExpectFloatsNear(kSetA + 0x10, {4, 0, 0, 0.5f, 1}, 0.0f);  // w copied from the member

  for (const std::vector<Member>& members : {std::vector<Member>{}, std::vector<Member>{{1, 0, 0, 0, 1}}}) {
    PutSet(kSetA, members, {7, 8, 9, 1, 3});
    SphereSet::UpdateBounds(kSetA);
    ExpectFloatsNear(kSetA + 0x10, {7, 8, 9, 1, 3}, 0.0f);
  }
}

class FindOverlappingPairTest : public SphereSetTest {
 protected:
  void SetUp() override {
    SphereSetTest::SetUp();
    PutSet(kSetA, {{0, 0, 0, 1, 1}, {2, 0, 0, 1, 1}, {4, 0, 0, 1, 1}}, {0, 0, 0, 1, 5});
    PutSet(kSetB, {{9, 0, 0, 1, 1}, {5.5f, 0, 0, 1, 1}, {5, 0, 0, 1, 1}}, {6, 0, 0, 1, 5});
    guest::Store8(kOut, 0xEE);
    guest::Store8(kOut + 1, 0xEE);
    guest::Store8(kOut + 2, 0xEE);
  }
  static std::vector<u32> Out() { return {guest::Load8(kOut), guest::Load8(kOut + 1), guest::Load8(kOut + 2)}; }
  static u32 MemberNode(u32 set, u32 i) { return guest::Load32(guest::Load32(set + 8) + 4 * i); }
};

TEST_F(FindOverlappingPairTest, FindsTheFirstPairInTableOrder) {
  SphereSet::FindOverlappingPair(kOut, kSetA, kSetB);
  EXPECT_EQ(Out(), (std::vector<u32>{1, 2, 1}));
}

TEST_F(FindOverlappingPairTest, SkipsSecondSetMembersMarkedAndInactiveMembers) {
  guest::Store32(MemberNode(kSetB, 1) + 0x24, 0x8);
  SphereSet::FindOverlappingPair(kOut, kSetA, kSetB);
  EXPECT_EQ(Out(), (std::vector<u32>{1, 2, 2}));

  guest::StoreF32(MemberNode(kSetB, 2) + 0x1C, 0.0f);  // w 0.0: inactive
  SphereSet::FindOverlappingPair(kOut, kSetA, kSetB);
  EXPECT_EQ(Out()[0], 0u);
}

TEST_F(FindOverlappingPairTest, TheFirstSetIgnoresTheMarkBit) {
  guest::Store32(MemberNode(kSetA, 2) + 0x24, 0x8);
  SphereSet::FindOverlappingPair(kOut, kSetA, kSetB);
  EXPECT_EQ(Out(), (std::vector<u32>{1, 2, 1}));
}

TEST_F(FindOverlappingPairTest, CentresExactlyTheRadiiApartDoNotCount) {
  PutSet(kSetB, {{6, 0, 0, 1, 1}}, {6, 0, 0, 1, 5});
  SphereSet::FindOverlappingPair(kOut, kSetA, kSetB);
  EXPECT_EQ(Out(), (std::vector<u32>{0, 0xEE, 0xEE}));
}

TEST_F(FindOverlappingPairTest, SetsWhoseCubesAreApartLeaveTheIndices) {
  PutFloats(kSetB + 0x10, {20, 0, 0, 1, 5});
  SphereSet::FindOverlappingPair(kOut, kSetA, kSetB);
  EXPECT_EQ(Out(), (std::vector<u32>{0, 0xEE, 0xEE}));
}

// Heaps {16 KiB, the rest}; the test thread allocates from the large one unless a test says so.
class SphereSetAllocationTest : public SphereSetTest {
 protected:
  void SetUp() override {
    SphereSetTest::SetUp();
    heap_testing::CreateHeapsInRegion({16}, 4);
    PutSet(kSetA, {});
    guest::Store32(kSetA + 0x08, 0x1234);
    guest::Store32(kSetA + 0x30, 0x5678);
  }
  static u32 Word(u32 offset) { return guest::Load32(kSetA + offset); }
};

TEST_F(SphereSetAllocationTest, AllocateBuildsResetMembersInTableOrder) {
  SphereSet::Allocate(kSetA, 3);
  EXPECT_EQ(Word(0x00), 3u);
  EXPECT_EQ(Word(0x04), 3u);
  const u32 table = Word(0x08);
  const u32 nodes = Word(0x30);
  ASSERT_NE(table, 0u);
  ASSERT_NE(nodes, 0u);
  EXPECT_GE(GetHeapBlockSize(table), 12u);
  EXPECT_GE(GetHeapBlockSize(nodes), 192u);
  for (u32 i = 0; i < 3; ++i) {
    const u32 node = nodes + 64 * i;
    EXPECT_EQ(guest::Load32(table + 4 * i), node);
    EXPECT_EQ(guest::Load32(node), SphereNodeTable.address());
    ExpectFloatsNear(node + 0x10, {0, 0, 0, 1, 0}, 0.0f);
    EXPECT_EQ(guest::Load32(node + 0x24), 0u);
  }

  SphereSet::Clear(kSetA);
  for (u32 offset : {0x00u, 0x04u, 0x08u, 0x30u}) EXPECT_EQ(Word(offset), 0u) << offset;
  EXPECT_EQ(heap_testing::CheckHeap(1), "");
  EXPECT_EQ(OperatorNewArray(12), table) << "the table's block is free again";
}

TEST_F(SphereSetAllocationTest, AllocateZeroAllocatesNothing) {
  SphereSet::Allocate(kSetA, 0);
  for (u32 offset : {0x00u, 0x04u, 0x08u, 0x30u}) EXPECT_EQ(Word(offset), 0u) << offset;
  SphereSet::Clear(kSetA);  // nothing to free
  EXPECT_EQ(Word(0x08), 0u);
}

// The console code did not check its allocations; a set that cannot get its tables is left
// empty and holds nothing.
TEST_F(SphereSetAllocationTest, AFailedAllocationLeavesTheSetEmpty) {
  SetThreadHeapIndex(0);  // 16 KiB
  const u32 first_free = OperatorNewArray(16);
  OperatorDelete(first_free);
  for (s32 n : {300, 5000, -1, 0x7FFF'FFFF}) {  // nodes fail, table fails, negative, too large
    SphereSet::Allocate(kSetA, n);
    for (u32 offset : {0x00u, 0x04u, 0x08u, 0x30u}) EXPECT_EQ(Word(offset), 0u) << n;
    EXPECT_EQ(heap_testing::CheckHeap(0), "") << n;
    EXPECT_EQ(OperatorNewArray(16), first_free) << n << ": the partial table was freed";
    OperatorDelete(first_free);
  }
  SphereSet::Allocate(kSetA, 2);  // what fits still works
  EXPECT_EQ(Word(0x00), 2u);
  EXPECT_NE(Word(0x30), 0u);
}

}  // namespace
}  // namespace game
