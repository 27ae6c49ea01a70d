#include "game/system/node_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "runtime/cpu/call.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

// Heap 0 has 1 KiB, heap 1 64 KiB, heap 2 the rest; the test allocates from heap 2 and the lists
// take their blocks from heap 1 unless a test says otherwise.
class NodeListTest : public testing_support::ConsoleMemoryTest {
 protected:
  static constexpr u32 kTinyHeap = 0;
  static constexpr u32 kListHeap = 1;
  static constexpr u32 kCallerHeap = 2;

  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({1, 64}, 4);
    SetThreadHeapIndex(kCallerHeap);
    list = OperatorNew(sizeof(NodeList));
    NodeList::Construct(list, kListHeap, 4);
  }

  NodeList& L() const { return *guest::View<NodeList>(list); }
  static const NodeListNode& N(u32 node) { return *guest::View<NodeListNode>(node); }

  std::vector<u32> Blocks() const {
    std::vector<u32> blocks;
    for (u32 b = L().blockChain; b != 0; b = guest::View<NodeListBlock>(b)->previousBlock) blocks.push_back(b);
    return blocks;
  }

  // The values from first to last, checking the backward links on the way.
  std::vector<u32> Values() const {
    std::vector<u32> values;
    u32 previous = 0;
    for (u32 n = L().first; n != 0; n = N(n).next) {
      EXPECT_EQ(N(n).previous, previous);
      values.push_back(N(n).value);
      previous = n;
    }
    EXPECT_EQ(L().last, previous);
    EXPECT_EQ(L().count, values.size());
    return values;
  }

  u32 list = 0;
};

TEST_F(NodeListTest, TheFifthPushOfFourPerBlockAllocatesTheSecondBlock) {
  std::vector<u32> nodes;
  for (u32 v = 1; v <= 4; ++v) nodes.push_back(NodeList::PushBack(list, v));
  ASSERT_EQ(Blocks().size(), 1u);
  const u32 block = Blocks()[0];
  // Nodes of a block are handed out in address order, right after the block's link word.
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(nodes[i], block + 4 + 12 * i);
  EXPECT_EQ(GetHeapIndexOfBlock(block), static_cast<s32>(kListHeap));
  EXPECT_EQ(GetThreadHeapIndex(), kCallerHeap);

  const u32 fifth = NodeList::PushBack(list, 5);
  const std::vector<u32> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(fifth, blocks[0] + 4);
  EXPECT_EQ(blocks[1], block);
  EXPECT_EQ(guest::View<NodeListBlock>(blocks[0])->previousBlock, block);
  EXPECT_EQ(Values(), (std::vector<u32>{1, 2, 3, 4, 5}));
}

TEST_F(NodeListTest, RemovingTheOnlyNodeFreesAllBlocksAndTheNextPushStartsAfresh) {
  const u32 node = NodeList::PushBack(list, 7);
  ASSERT_EQ(Blocks().size(), 1u);
  NodeList::Remove(list, node);
  EXPECT_TRUE(Blocks().empty());
  EXPECT_EQ(L().first, 0u);
  EXPECT_EQ(L().last, 0u);
  EXPECT_EQ(L().freeNodes, 0u);
  EXPECT_EQ(L().count, 0u);
  // The heap holds one free block again.
  const HeapRecord& record = (*HeapRecords)[kListHeap];
  EXPECT_EQ(heap_testing::Header(kListHeap, 0).nextFree, 1u);
  EXPECT_EQ(heap_testing::Header(kListHeap, 1).next & kHeapIndexMask, (record.end - record.base) / kHeapUnitSize);
  EXPECT_EQ(heap_testing::CheckHeap(kListHeap), "");

  EXPECT_NE(NodeList::PushFront(list, 8), 0u);
  EXPECT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(Values(), (std::vector<u32>{8}));
}

TEST_F(NodeListTest, PushesRemovesAndFindsKeepBothLinkChains) {
  const u32 a = NodeList::PushBack(list, 10);
  const u32 b = NodeList::PushBack(list, 20);
  const u32 c = NodeList::PushFront(list, 30);
  const u32 d = NodeList::PushBack(list, 20);
  EXPECT_EQ(Values(), (std::vector<u32>{30, 10, 20, 20}));

  EXPECT_EQ(NodeList::Find(list, 20, 0), b);
  EXPECT_EQ(NodeList::Find(list, 20, b), d);
  EXPECT_EQ(NodeList::Find(list, 30, a), 0u);
  EXPECT_EQ(NodeList::Find(list, 20, d), 0u);
  EXPECT_EQ(NodeList::Find(list, 99, 0), 0u);

  NodeList::Remove(list, b);  // middle
  EXPECT_EQ(Values(), (std::vector<u32>{30, 10, 20}));
  NodeList::Remove(list, c);  // first
  EXPECT_EQ(Values(), (std::vector<u32>{10, 20}));
  NodeList::Remove(list, d);  // last
  EXPECT_EQ(Values(), (std::vector<u32>{10}));
  NodeList::Remove(list, 0);
  EXPECT_EQ(Values(), (std::vector<u32>{10}));

  // Recycled nodes come back last in, first out, without a new block.
  EXPECT_EQ(NodeList::PushBack(list, 40), d);
  EXPECT_EQ(NodeList::PushBack(list, 50), c);
  EXPECT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(Values(), (std::vector<u32>{10, 40, 50}));
}

TEST_F(NodeListTest, ClearAndTheDeletingDestructorReturnEveryBlock) {
  for (u32 v = 0; v < 9; ++v) NodeList::PushBack(list, v);
  ASSERT_EQ(Blocks().size(), 3u);
  NodeList::Clear(list);
  EXPECT_TRUE(Blocks().empty());
  EXPECT_TRUE(Values().empty());
  EXPECT_EQ(heap_testing::Header(kListHeap, 0).nextFree, 1u);

  for (u32 v = 0; v < 5; ++v) NodeList::PushBack(list, v);
  guest::CallVirtual<void>(list, 0, 1u);
  EXPECT_EQ(heap_testing::Header(kListHeap, 0).nextFree, 1u);
  EXPECT_EQ(heap_testing::CheckHeap(kListHeap), "");
  EXPECT_EQ(heap_testing::CheckHeap(kCallerHeap), "");
}

TEST_F(NodeListTest, AFailedBlockAllocationReturnsZeroAndChangesNothing) {
  // 4 + 12 * 100 bytes do not fit the 1 KiB heap.
  NodeList::Construct(list, kTinyHeap, 100);
  EXPECT_EQ(NodeList::PushBack(list, 1), 0u);
  EXPECT_EQ(NodeList::PushFront(list, 1), 0u);
  EXPECT_EQ(L().first, 0u);
  EXPECT_EQ(L().last, 0u);
  EXPECT_EQ(L().count, 0u);
  EXPECT_EQ(L().blockChain, 0u);
  EXPECT_EQ(L().freeNodes, 0u);
  EXPECT_EQ(GetThreadHeapIndex(), kCallerHeap);

  // A full list refuses the next node the same way and keeps its nodes.
  NodeList::Construct(list, kTinyHeap, 30);  // 364 bytes: two blocks fit, not three
  u32 pushed = 0;
  while (NodeList::PushBack(list, pushed) != 0) ++pushed;
  EXPECT_EQ(pushed, 60u);
  EXPECT_EQ(Values().size(), 60u);
  EXPECT_EQ(Blocks().size(), 2u);
  NodeList::Clear(list);
  EXPECT_EQ(heap_testing::CheckHeap(kTinyHeap), "");

  // No nodes per block gives no node rather than an empty block.
  NodeList::Construct(list, kListHeap, 0);
  EXPECT_EQ(NodeList::PushBack(list, 1), 0u);
  EXPECT_TRUE(Blocks().empty());
}

}  // namespace
}  // namespace game
