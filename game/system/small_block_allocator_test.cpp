#include "game/system/small_block_allocator.h"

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

// Heap 0 has 1 KiB, heap 1 256 KiB; the allocator lives in heap 1, the test allocates from heap 2.
class SmallBlockAllocatorTest : public testing_support::ConsoleMemoryTest {
 protected:
  static constexpr u32 kTinyHeap = 0;
  static constexpr u32 kAllocatorHeap = 1;
  static constexpr u32 kCallerHeap = 2;

  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({1, 256}, 4);
    SetThreadHeapIndex(kCallerHeap);
    CreateSmallBlockAllocator(kAllocatorHeap);
    allocator = *SmallBlockAllocatorInstance;
  }

  const SmallBlockAllocator& S() const { return *guest::View<SmallBlockAllocator>(allocator); }

  // The size class whose pool blocks hold `block`, or -1 when none does.
  int PoolHolding(u32 block) const {
    for (u32 c = 0; c < kSmallBlockClassCount; ++c) {
      for (u32 b = S().classPools[c].arena.firstBlock; b != 0; b = guest::View<PoolArenaBlock>(b)->next) {
        const PoolArenaBlock& header = *guest::View<PoolArenaBlock>(b);
        if (block >= header.firstElement && block < header.end) return static_cast<int>(c);
      }
    }
    return -1;
  }

  u32 allocator = 0;
};

TEST_F(SmallBlockAllocatorTest, SizesGoToTheirClassesAndLargerOnesToTheHeap) {
  ASSERT_NE(allocator, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(allocator), static_cast<s32>(kAllocatorHeap));
  EXPECT_EQ(GetThreadHeapIndex(), kCallerHeap);
  EXPECT_EQ(S().heapIndex, kAllocatorHeap);

  struct Case {
    u32 size;
    u32 word;
    int pool;
  };
  for (const Case& c : {Case{1, 64, 0}, Case{64, 64, 0}, Case{65, 128, 1}, Case{128, 128, 1}, Case{129, 256, 2},
                        Case{512, 512, 3}, Case{513, 513, -1}, Case{1000, 1000, -1}}) {
    const u32 block = guest::CallVirtual<u32>(allocator, 1, c.size);
    ASSERT_NE(block, 0u) << c.size;
    EXPECT_EQ(guest::Load32(block - 4), c.word) << c.size;
    EXPECT_EQ(PoolHolding(block - 4), c.pool) << c.size;
    if (c.pool < 0) {
      EXPECT_EQ(GetHeapIndexOfBlock(block - 4), static_cast<s32>(kAllocatorHeap)) << c.size;
      EXPECT_GE(GetHeapBlockSize(block - 4), c.size + 4) << c.size;
    }
  }
}

TEST_F(SmallBlockAllocatorTest, FreedBlocksGoBackWhereTheyCameFrom) {
  const u32 a = SmallBlockAllocator::Alloc(allocator, 100);
  SmallBlockAllocator::Free(allocator, a);
  EXPECT_EQ(SmallBlockAllocator::Alloc(allocator, 70), a);  // the same class gives the same element

  const u32 large = SmallBlockAllocator::Alloc(allocator, 1000);
  ASSERT_NE(large, 0u);
  const u32 header = (large - 4 - (*HeapRecords)[kAllocatorHeap].base) / kHeapUnitSize - 1;
  guest::CallVirtual<void>(allocator, 2, large);
  EXPECT_NE(heap_testing::Header(kAllocatorHeap, header).nextFree, 0u);  // a free block now
  EXPECT_EQ(heap_testing::CheckHeap(kAllocatorHeap), "");

  SmallBlockAllocator::Free(allocator, 0);
}

TEST_F(SmallBlockAllocatorTest, RecordsAreZeroEvenWhenUsedBefore) {
  const u32 record = SmallBlockAllocator::AllocRecord80(allocator);
  ASSERT_NE(record, 0u);
  for (u32 i = 0; i < 80; ++i) guest::Store8(record + i, 0xA5);
  SmallBlockAllocator::FreeRecord80(allocator, record);
  EXPECT_EQ(SmallBlockAllocator::AllocRecord80(allocator), record);
  for (u32 i = 0; i < 80; ++i) ASSERT_EQ(guest::Load8(record + i), 0u) << i;
  // Records come 1024 to a block.
  EXPECT_EQ(S().recordPool.arena.payloadSize, 80u * 1024);
}

TEST_F(SmallBlockAllocatorTest, DestroyingTheAllocatorReturnsAllItsMemory) {
  std::vector<u32> blocks;
  for (u32 size : {8u, 100u, 200u, 400u, 40u, 600u}) blocks.push_back(SmallBlockAllocator::Alloc(allocator, size));
  SmallBlockAllocator::AllocRecord80(allocator);
  // Heap blocks are the caller's to free; pool blocks go with the allocator.
  SmallBlockAllocator::Free(allocator, blocks[5]);
  DestroySmallBlockAllocator();
  EXPECT_EQ(*SmallBlockAllocatorInstance, 0u);
  EXPECT_EQ(heap_testing::Header(kAllocatorHeap, 0).nextFree, 1u);
  EXPECT_EQ(heap_testing::CheckHeap(kAllocatorHeap), "");
  DestroySmallBlockAllocator();  // nothing left to destroy
}

TEST_F(SmallBlockAllocatorTest, ExhaustionAndImpossibleSizesGiveZero) {
  EXPECT_EQ(SmallBlockAllocator::Alloc(allocator, 0xFFFF'FFFF), 0u);
  EXPECT_EQ(SmallBlockAllocator::Alloc(allocator, 0xFFFF'FFFC), 0u);
  EXPECT_EQ(SmallBlockAllocator::Alloc(allocator, 0x1000'0000), 0u);
  SetThreadTopDown();
  EXPECT_EQ(SmallBlockAllocator::Alloc(allocator, 0xFFFF'FFF0), 0u);
  EXPECT_EQ(SmallBlockAllocator::Alloc(allocator, 0x0800'0000), 0u);
  const u32 top = SmallBlockAllocator::Alloc(allocator, 2000);  // heap blocks follow the thread's direction
  ASSERT_NE(top, 0u);
  EXPECT_GT(top, (*HeapRecords)[kAllocatorHeap].end - 4096);
  SetThreadBottomUp();

  // An allocator whose heap cannot hold its record block is still made; its records then fail.
  DestroySmallBlockAllocator();
  CreateSmallBlockAllocator(kTinyHeap);
  allocator = *SmallBlockAllocatorInstance;
  ASSERT_NE(allocator, 0u);
  EXPECT_EQ(S().recordPool.arena.firstBlock, 0u);
  EXPECT_EQ(SmallBlockAllocator::AllocRecord80(allocator), 0u);
  u32 served = 0;
  while (SmallBlockAllocator::Alloc(allocator, 64) != 0) ++served;
  EXPECT_GT(served, 0u);
  EXPECT_EQ(SmallBlockAllocator::Alloc(allocator, 64), 0u);
  DestroySmallBlockAllocator();
  EXPECT_EQ(heap_testing::Header(kTinyHeap, 0).nextFree, 1u);

  // No room for the object itself: the instance stays 0.
  SetThreadHeapIndex(kTinyHeap);
  while (AllocateHeapBlock(16, 0) != 0) {
  }
  SetThreadHeapIndex(kCallerHeap);
  CreateSmallBlockAllocator(kTinyHeap);
  EXPECT_EQ(*SmallBlockAllocatorInstance, 0u);
  EXPECT_EQ(GetThreadHeapIndex(), kCallerHeap);
}

}  // namespace
}  // namespace game
