#include "game/core/sphere_set.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace game
