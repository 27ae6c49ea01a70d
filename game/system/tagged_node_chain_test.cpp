#include "game/core/tagged_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"

namespace game {
namespace {

// What the component classes' slots were called on, in order: "n<node index>" for the
// notification slot, "x<node index>" for the slot after it.
std::vector<std::string> g_calls;
u32 g_nodes = 0;  // console address of node 0; the nodes follow 32 bytes apart

std::string Index(u32 node) { return std::to_string((node - g_nodes) / sizeof(TaggedNode)); }
void Component_Notify(u32 node) { g_calls.push_back("n" + Index(node)); }
void Component_Next(u32 node) { g_calls.push_back("x" + Index(node)); }
// A component that takes itself out of the chain when notified.
void Component_NotifyAndLeave(u32 node) {
  g_calls.push_back("n" + Index(node));
  TaggedNode::Unlink(node);
}
GUEST_FUNCTION_AUTO(Component_Notify);
GUEST_FUNCTION_AUTO(Component_Next);
GUEST_FUNCTION_AUTO(Component_NotifyAndLeave);
GUEST_CLASS_TABLE(ComponentTable, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Component_Notify, Component_Next});
GUEST_CLASS_TABLE(LeavingComponentTable,
                  {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Component_NotifyAndLeave, Component_Next});

// Ten nodes side by side, constructed unlinked with the component class table.
class TaggedNodeChainTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_nodes = OperatorNewArray(10 * sizeof(TaggedNode));
    ASSERT_NE(g_nodes, 0u);
    g_calls.clear();
    for (u32 i = 0; i < 10; ++i) {
      TaggedNode::Construct(N(i), 0, 0);
      guest::View<TaggedNode>(N(i))->classTable = ComponentTable.address();
    }
  }

  static u32 N(u32 i) { return g_nodes + i * sizeof(TaggedNode); }
  static TaggedNode& T(u32 i) { return *guest::View<TaggedNode>(N(i)); }

  // Links nodes in the given order as one chain.
  static void Chain(std::initializer_list<u32> order) {
    u32 previous = 0;
    for (u32 i : order) {
      if (previous != 0) TaggedNode::InsertAfter(previous, N(i));
      previous = N(i);
    }
  }

  // The indices from the head of node i's chain to its end, checking the backward links.
  static std::vector<u32> Order(u32 i) {
    std::vector<u32> order;
    u32 previous = 0;
    for (u32 n = TaggedNode::GetHead(N(i)); n != 0; n = guest::View<TaggedNode>(n)->next) {
      EXPECT_EQ(guest::View<TaggedNode>(n)->previous, previous);
      order.push_back((n - g_nodes) / sizeof(TaggedNode));
      previous = n;
    }
    return order;
  }
};

TEST_F(TaggedNodeChainTest, InsertionKeepsListWordsAscendingAndEqualWordsInArrivalOrder) {
  T(0).listWord = 4;
  TaggedNode::InsertSorted(N(0), N(1), 5);
  TaggedNode::InsertSorted(N(0), N(2), 3);
  TaggedNode::InsertSorted(N(0), N(3), 5);
  TaggedNode::InsertSorted(N(0), N(4), 9);
  EXPECT_EQ(Order(0), (std::vector<u32>{2, 0, 1, 3, 4}));
  EXPECT_EQ(T(3).listWord, 5u);

  // From an anchor in the middle, both ways; the comparison is unsigned.
  TaggedNode::InsertSorted(N(3), N(5), 0);
  TaggedNode::InsertSorted(N(2), N(6), 0xFFFF'FFFF);
  TaggedNode::InsertSorted(N(4), N(7), 4);
  EXPECT_EQ(Order(0), (std::vector<u32>{5, 2, 0, 7, 1, 3, 4, 6}));

  TaggedNode::InsertSorted(0, N(8), 1);
  EXPECT_EQ(T(8).previous, 0u);
  EXPECT_EQ(T(8).next, 0u);
  EXPECT_EQ(T(8).listWord, 0u);
}

TEST_F(TaggedNodeChainTest, DissolvingAChainUnlinksEveryNode) {
  TaggedNode::DetachAll(N(0));
  EXPECT_EQ(Order(0), (std::vector<u32>{0}));
  TaggedNode::DetachAll(0);

  Chain({1, 2, 3, 4});
  TaggedNode::DetachAll(N(3));
  for (u32 i : {1, 2, 3, 4}) {
    EXPECT_EQ(T(i).previous, 0u) << i;
    EXPECT_EQ(T(i).next, 0u) << i;
  }
}

TEST_F(TaggedNodeChainTest, BroadcastsReachOnlyTheActiveNodesAfterAHead) {
  Chain({0, 1, 2, 3, 4});
  T(1).active = 0;
  T(3).active = 0;
  T(4).active = 0;
  TaggedNode::BroadcastToEnabled(N(1));  // not a head
  EXPECT_TRUE(g_calls.empty());
  TaggedNode::BroadcastToEnabled(0);
  TaggedNode::BroadcastToEnabled(N(0));
  TaggedNode::BroadcastNextToEnabled(N(0));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"n2", "x2"}));

  // A plain node's notification is the broadcast itself: a head reached through its class table
  // passes the call on.
  g_calls.clear();
  T(0).classTable = TaggedNodeTable.address();
  T(3).active = 1;
  guest::CallVirtual<void>(N(0), TaggedNode::kNotifySlot);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"n2", "n3"}));
}

TEST_F(TaggedNodeChainTest, ANotifiedNodeMayLeaveTheChain) {
  Chain({0, 1, 2, 3});
  T(1).classTable = LeavingComponentTable.address();
  T(2).classTable = LeavingComponentTable.address();
  TaggedNode::BroadcastToEnabled(N(0));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"n1", "n2", "n3"}));
  EXPECT_EQ(Order(0), (std::vector<u32>{0, 3}));
}

}  // namespace
}  // namespace game
