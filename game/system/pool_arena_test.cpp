#include "game/system/pool_arena.h"

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "runtime/cpu/call.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

// Heap 0 has 1 KiB, heap 1 64 KiB; the test allocates from heap 2, the arenas from heap 1.
class PoolArenaTest : public testing_support::ConsoleMemoryTest {
 protected:
  static constexpr u32 kTinyHeap = 0;
  static constexpr u32 kArenaHeap = 1;
  static constexpr u32 kCallerHeap = 2;

  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({1, 64}, 4);
    SetThreadHeapIndex(kCallerHeap);
    arena = OperatorNew(sizeof(PoolArena));
  }

  PoolArena& A() const { return *guest::View<PoolArena>(arena); }
  static const PoolArenaBlock& B(u32 block) { return *guest::View<PoolArenaBlock>(block); }

  u32 arena = 0;
};

TEST_F(PoolArenaTest, ElementsFillABlockExactlyBeforeTheNextBlockOpens) {
  PoolArena::Construct(arena, 24, 3, kArenaHeap, 0);
  EXPECT_EQ(A().payloadSize, 72u);
  EXPECT_EQ(A().firstBlock, 0u);

  const u32 e0 = PoolArena::Alloc(arena);
  const u32 first = A().firstBlock;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(first), static_cast<s32>(kArenaHeap));
  EXPECT_EQ(GetThreadHeapIndex(), kCallerHeap);
  EXPECT_EQ(B(first).firstElement, first + 20);
  EXPECT_EQ(B(first).end, first + 20 + 72);
  EXPECT_EQ(e0, first + 20);
  EXPECT_EQ(PoolArena::Alloc(arena), first + 44);
  // The third element ends exactly at the block's end and still comes from it.
  EXPECT_EQ(PoolArena::Alloc(arena), first + 68);
  EXPECT_EQ(A().currentBlock, first);

  const u32 e3 = PoolArena::Alloc(arena);
  const u32 second = A().currentBlock;
  EXPECT_NE(second, first);
  EXPECT_EQ(e3, second + 20);
  EXPECT_EQ(A().firstBlock, first);
  EXPECT_EQ(B(first).next, second);
  EXPECT_EQ(B(second).previous, first);
  EXPECT_EQ(B(second).next, 0u);
}

TEST_F(PoolArenaTest, PreallocationResetAndTheDeletingDestructorManageTheBlocks) {
  PoolArena::Construct(arena, 16, 4, kArenaHeap, 1);
  const u32 first = A().firstBlock;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(A().currentBlock, first);
  for (int i = 0; i < 9; ++i) ASSERT_NE(PoolArena::Alloc(arena), 0u);
  PoolArena::Reset(arena);
  EXPECT_EQ(A().firstBlock, 0u);
  EXPECT_EQ(A().currentBlock, 0u);
  EXPECT_EQ(heap_testing::Header(kArenaHeap, 0).nextFree, 1u);  // one free block again
  EXPECT_EQ(heap_testing::CheckHeap(kArenaHeap), "");

  const u32 element = PoolArena::Alloc(arena);
  EXPECT_EQ(element, A().firstBlock + 20);
  guest::CallVirtual<void>(arena, 0, 1u);
  EXPECT_EQ(heap_testing::Header(kArenaHeap, 0).nextFree, 1u);
  EXPECT_EQ(heap_testing::CheckHeap(kArenaHeap), "");
  EXPECT_EQ(heap_testing::CheckHeap(kCallerHeap), "");
}

TEST_F(PoolArenaTest, AFailedOrImpossibleBlockGivesNoElementAndChangesNothing) {
  // 20 + 1100 bytes do not fit the 1 KiB heap.
  PoolArena::Construct(arena, 100, 11, kTinyHeap, 1);
  EXPECT_EQ(A().firstBlock, 0u);
  EXPECT_EQ(PoolArena::Alloc(arena), 0u);
  EXPECT_EQ(A().firstBlock, 0u);
  EXPECT_EQ(A().currentBlock, 0u);

  // A full heap: the current block stays current and keeps its next free address.
  PoolArena::Construct(arena, 100, 4, kTinyHeap, 0);
  u32 count = 0;
  while (PoolArena::Alloc(arena) != 0) ++count;
  EXPECT_EQ(count, 8u);  // two 420-byte blocks
  const u32 current = A().currentBlock;
  EXPECT_EQ(B(current).nextFree, B(current).end);
  EXPECT_EQ(PoolArena::Alloc(arena), 0u);
  EXPECT_EQ(A().currentBlock, current);
  PoolArena::Reset(arena);
  EXPECT_EQ(heap_testing::CheckHeap(kTinyHeap), "");

  // Blocks that could not hold one element, or whose size does not fit 32 bits, are not made.
  for (auto [size, per_block] : {std::pair<u32, u32>{0, 8}, {8, 0}, {0x1000'0000, 0x20}, {0xFFFF'FFF0, 1}}) {
    PoolArena::Construct(arena, size, per_block, kArenaHeap, 1);
    EXPECT_EQ(A().firstBlock, 0u) << size << " x " << per_block;
    EXPECT_EQ(PoolArena::Alloc(arena), 0u) << size << " x " << per_block;
  }
}

}  // namespace
}  // namespace game
