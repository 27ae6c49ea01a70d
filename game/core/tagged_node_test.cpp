#include "game/core/tagged_node.h"

#include <map>

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

constexpr u32 kChar = MakeTag("CHAR");
constexpr u32 kMctl = MakeTag("MCTL");
constexpr u32 kCmmd = MakeTag("CMMD");

std::map<u32, int> g_deletions;

void CountedNode_DeletingDestructor(u32 node, u32 flags) {
  ++g_deletions[node];
  TaggedNode::DeletingDestructor(node, flags);
}
GUEST_FUNCTION_AUTO(CountedNode_DeletingDestructor);
GUEST_CLASS_TABLE(CountedNodeTable,
                  {nullptr, nullptr, nullptr, CountedNode_DeletingDestructor, nullptr, nullptr, nullptr});

class TaggedNodeTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_deletions.clear();
  }

  // A heap-allocated node whose deletions are counted.
  u32 NewNode(u32 tag) {
    const u32 node = OperatorNew(sizeof(TaggedNode));
    TaggedNode::Construct(node, tag, 0);
    guest::View<TaggedNode>(node)->classTable = CountedNodeTable.address();
    return node;
  }

  // Head H with A, B, C after it.
  void BuildList(u32 (&nodes)[4], const u32 (&tags)[4]) {
    for (int i = 0; i < 4; ++i) nodes[i] = NewNode(tags[i]);
    for (int i = 1; i < 4; ++i) TaggedNode::Append(nodes[0], nodes[i]);
  }

  static TaggedNode& N(u32 node) { return *guest::View<TaggedNode>(node); }
};

TEST_F(TaggedNodeTest, FindChildSearchesForwardThenItselfThenBackward) {
  u32 n[4];
  BuildList(n, {kChar, kMctl, kCmmd, kMctl});
  const u32 H = n[0], A = n[1], B = n[2], C = n[3];

  struct Case {
    u32 from, tag, expected;
  } cases[] = {
      {H, kMctl, A}, {C, kMctl, C}, {B, kChar, H}, {B, kMctl, C}, {H, kChar, H}, {A, MakeTag("RING"), 0}, {0, kMctl, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TaggedNode::FindChild(c.from, c.tag), c.expected);
}

TEST_F(TaggedNodeTest, ConstructionDefaultsAndUntaggedNodes) {
  const u32 head = NewNode(kChar);
  const u32 plain = OperatorNew(sizeof(TaggedNode));
  TaggedNode::Reinit(plain, 0);
  TaggedNode::Append(head, plain);

  EXPECT_EQ(N(plain).payload, plain);
  EXPECT_EQ(N(plain).classTable, TaggedNodeTable.address());
  EXPECT_EQ(N(plain).tag, 0u);
  EXPECT_EQ(N(plain).active, 1u);
  EXPECT_EQ(N(plain).ownsList, 1u);
  EXPECT_EQ(TaggedNode::FindChild(head, 0), plain);

  const u32 withPayload = OperatorNew(sizeof(TaggedNode));
  TaggedNode::Construct(withPayload, kMctl, 0x12340);
  EXPECT_EQ(N(withPayload).payload, 0x12340u);
}

TEST_F(TaggedNodeTest, DestroyingAnOwningHeadDeletesEveryLaterNodeOnce) {
  u32 n[4];
  BuildList(n, {kChar, kMctl, kCmmd, kMctl});
  TaggedNode::Destruct(n[0]);

  EXPECT_EQ(g_deletions.size(), 3u);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(g_deletions[n[i]], 1) << "node " << i;
  EXPECT_EQ(g_deletions.count(n[0]), 0u);
  EXPECT_EQ(N(n[0]).next, 0u);
  EXPECT_EQ(N(n[0]).previous, 0u);
}

TEST_F(TaggedNodeTest, DestroyingAHeadThatDoesNotOwnItsListOnlyUnlinksIt) {
  u32 n[4];
  BuildList(n, {kChar, kMctl, kCmmd, kMctl});
  N(n[0]).ownsList = 0;
  TaggedNode::Destruct(n[0]);

  EXPECT_TRUE(g_deletions.empty());
  EXPECT_EQ(N(n[1]).previous, 0u);
  EXPECT_EQ(TaggedNode::GetHead(n[3]), n[1]);
  EXPECT_EQ(TaggedNode::FindChild(n[1], kChar), 0u);
}

TEST_F(TaggedNodeTest, DestroyingAMiddleNodeJoinsItsNeighbours) {
  u32 n[4];
  BuildList(n, {kChar, kMctl, kCmmd, kMctl});
  TaggedNode::Destruct(n[2]);

  EXPECT_TRUE(g_deletions.empty());
  EXPECT_EQ(N(n[1]).next, n[3]);
  EXPECT_EQ(N(n[3]).previous, n[1]);
  EXPECT_EQ(N(n[2]).next, 0u);
  EXPECT_EQ(N(n[2]).previous, 0u);
}

TEST_F(TaggedNodeTest, LinkedNodesTakeTheListWordOfTheirAnchor) {
  const u32 head = NewNode(kChar);
  const u32 last = NewNode(kMctl);
  TaggedNode::Append(head, last);
  N(last).listWord = 7;
  N(head).listWord = 3;

  const u32 appended = NewNode(kCmmd);
  TaggedNode::Append(head, appended);
  EXPECT_EQ(N(appended).listWord, 7u);
  EXPECT_EQ(N(last).next, appended);

  const u32 inserted = NewNode(kCmmd);
  TaggedNode::InsertAfter(head, inserted);
  EXPECT_EQ(N(inserted).listWord, 3u);
  EXPECT_EQ(N(head).next, inserted);
  EXPECT_EQ(N(inserted).next, last);
  EXPECT_EQ(N(last).previous, inserted);

  TaggedNode::Append(0, inserted);
  TaggedNode::InsertAfter(0, inserted);
  TaggedNode::Append(head, 0);
  TaggedNode::InsertAfter(head, 0);
  EXPECT_EQ(N(head).next, inserted);
  EXPECT_EQ(N(appended).next, 0u);
  TaggedNode::Unlink(0);
  EXPECT_EQ(TaggedNode::GetHead(0), 0u);
  EXPECT_EQ(TaggedNode::GetHead(appended), head);
}

}  // namespace
}  // namespace game
