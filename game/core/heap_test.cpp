#include "game/core/heap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using heap_testing::CheckHeap;
using heap_testing::Header;

// Heap 0 is a 64-unit heap (1 KiB); heap 1 takes the rest of the test region.
class HeapTest : public testing_support::ConsoleMemoryTest {
 protected:
  static constexpr u32 kSmall = 0;
  static constexpr u32 kLarge = 1;
  static constexpr u32 T = 64;

  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({1}, 8);
    SetThreadHeapIndex(kSmall);
    base = (*HeapRecords)[kSmall].base;
  }

  u32 Index(u32 payload) const { return (payload - base) / kHeapUnitSize - 1; }
  HeapBlockHeader& H(u32 index) const { return Header(kSmall, index); }

  u32 base = 0;
};

TEST_F(HeapTest, FirstFitSplitsAFreshHeap) {
  ASSERT_EQ(heap_testing::HeapUnits(kSmall), T);
  const u32 block = AllocateHeapBlock(48, kHeapBlockObject);
  EXPECT_EQ(block, base + 32);
  EXPECT_EQ(H(1).next & kHeapIndexMask, 5u);
  EXPECT_EQ(H(1).next >> kHeapBlockKindShift, 1u);
  EXPECT_EQ(H(1).nextFree, 0u);
  EXPECT_EQ(H(1).heapIndex, kSmall);
  EXPECT_EQ(H(5).previous, 1u);
  EXPECT_EQ(H(5).nextFree, T);
  EXPECT_EQ(H(5).next & kHeapIndexMask, T);
  EXPECT_EQ(H(0).nextFree, 5u);
  EXPECT_EQ(GetHeapIndexOfBlock(block), static_cast<s32>(kSmall));
  EXPECT_EQ(GetHeapBlockSize(block), 48u);
  EXPECT_EQ(QueryHeapBlockSize(block), 48);
  EXPECT_EQ(CheckHeap(kSmall), "");
}

TEST_F(HeapTest, ExactFitUnlinksTheBlockWithoutANewHeader) {
  const u32 a = AllocateHeapBlock(16, 1);
  const u32 b = AllocateHeapBlock(32, 1);
  const u32 c = AllocateHeapBlock(16, 1);
  FreeHeapBlock(b, 1);
  ASSERT_EQ(H(0).nextFree, Index(b));
  const HeapBlockHeader after_b = H(Index(c));
  const u32 rest = H(Index(b)).nextFree;

  EXPECT_EQ(AllocateHeapBlock(32, 2), b);
  EXPECT_EQ(H(0).nextFree, rest);
  EXPECT_EQ(H(Index(b)).nextFree, 0u);
  EXPECT_EQ(H(Index(b)).next & kHeapIndexMask, Index(c));
  EXPECT_EQ(H(Index(b)).next >> kHeapBlockKindShift, 2u);
  EXPECT_EQ(std::memcmp(&H(Index(c)), &after_b, sizeof(HeapBlockHeader)), 0);
  EXPECT_EQ(CheckHeap(kSmall), "");
  FreeHeapBlock(a, 1);
  FreeHeapBlock(b, 1);
  FreeHeapBlock(c, 1);
}

TEST_F(HeapTest, ReleasingMiddleFirstLastLeavesOneFreeBlock) {
  const u32 first = AllocateHeapBlock(32, 1);
  const u32 middle = AllocateHeapBlock(64, 1);
  const u32 last = AllocateHeapBlock(16, 1);
  ASSERT_EQ(Index(first), 1u);
  ASSERT_EQ(Index(middle), 4u);
  ASSERT_EQ(Index(last), 9u);

  FreeHeapBlock(middle, 1);
  EXPECT_EQ(CheckHeap(kSmall), "");
  FreeHeapBlock(first, 1);
  EXPECT_EQ(CheckHeap(kSmall), "");
  FreeHeapBlock(last, 2);  // the kind is not compared
  EXPECT_EQ(CheckHeap(kSmall), "");

  EXPECT_EQ(H(0).next & kHeapIndexMask, 1u);
  EXPECT_EQ(H(0).nextFree, 1u);
  EXPECT_EQ(H(1).next & kHeapIndexMask, T);
  EXPECT_EQ(H(1).nextFree, T);
  // The absorbed headers are cleared.
  for (u32 index : {4u, 9u}) {
    EXPECT_EQ(H(index).next, 0u);
    EXPECT_EQ(H(index).nextFree, 0u);
  }
}

TEST_F(HeapTest, ABlockAfterTheSentinelGoesToTheHeadOfTheFreeList) {
  const u32 a = AllocateHeapBlock(16, 1);
  const u32 b = AllocateHeapBlock(16, 1);
  const u32 rest = H(0).nextFree;

  FreeHeapBlock(a, 1);
  EXPECT_EQ(H(0).next & kHeapIndexMask, 1u);  // the sentinel did not take the block
  EXPECT_EQ(H(0).nextFree, 1u);
  EXPECT_EQ(H(1).nextFree, rest);
  EXPECT_EQ(H(1).next & kHeapIndexMask, Index(b));
  EXPECT_EQ(CheckHeap(kSmall), "");

  FreeHeapBlock(b, 1);
  EXPECT_EQ(H(0).next & kHeapIndexMask, 1u);
  EXPECT_EQ(H(1).next & kHeapIndexMask, T);
  EXPECT_EQ(CheckHeap(kSmall), "");
}

TEST_F(HeapTest, TopDownCutsFromTheEndAndKeepsTheSpareUnit) {
  SetThreadTopDown();
  for (u32 units : {0u, 3u}) {
    SCOPED_TRACE(units);
    const u32 block = AllocateHeapUnits(units, 1);
    const u32 n = T - units - 2;
    EXPECT_EQ(block, base + (n + 1) * kHeapUnitSize);
    EXPECT_EQ(H(n).next & kHeapIndexMask, T);
    EXPECT_EQ(GetHeapBlockSize(block), (units + 1) * kHeapUnitSize);
    EXPECT_EQ(H(n).previous, 1u);
    EXPECT_EQ(H(1).next & kHeapIndexMask, n);
    EXPECT_EQ(H(0).nextFree, 1u);
    EXPECT_EQ(CheckHeap(kSmall), "");
    FreeHeapBlock(block, 1);
    EXPECT_EQ(H(1).next & kHeapIndexMask, T);
  }
}

TEST_F(HeapTest, TopDownTakesTheHighestFittingFreeBlockAndWalksPastAllocatedOnes) {
  const u32 low = AllocateHeapBlock(160, 1);     // 10 units at index 1
  const u32 guard = AllocateHeapBlock(16, 1);    // keeps the two free blocks apart
  const u32 high = AllocateHeapBlock(16 * 40, 1);
  FreeHeapBlock(low, 1);
  // Free: block 1 (10 units) and the block after `high` at 55 (8 units, 7 without the spare unit).
  SetThreadTopDown();
  const u32 big = AllocateHeapUnits(10, 1);
  EXPECT_EQ(Index(big), 1u);  // an exact fit below the allocated blocks
  EXPECT_EQ(H(0).nextFree, H(Index(high)).next & kHeapIndexMask);
  EXPECT_EQ(CheckHeap(kSmall), "");
  const u32 small = AllocateHeapUnits(2, 1);
  EXPECT_GT(small, high);
  EXPECT_EQ(CheckHeap(kSmall), "");
  EXPECT_EQ(AllocateHeapUnits(20, 1), 0u);
  for (u32 block : {big, small, guard, high}) FreeHeapBlock(block, 1);
  EXPECT_EQ(H(1).next & kHeapIndexMask, T);
}

TEST_F(HeapTest, AlignedBlocksGiveTheGapToThePreviousBlock) {
  ASSERT_EQ(base % 256, 0u);
  const u32 before = AllocateHeapBlock(16, 1);  // index 1, payload at base + 32
  const u32 aligned = AllocateHeapBlockAligned(64, 256, 1);
  EXPECT_EQ(aligned, base + 256);
  EXPECT_EQ(aligned % 256, 0u);
  EXPECT_EQ(H(1).next & kHeapIndexMask, Index(aligned));
  EXPECT_EQ(H(1).next >> kHeapBlockKindShift, 1u);
  EXPECT_EQ(GetHeapBlockSize(before), 240u - 32u);  // up to the moved header at base + 240
  EXPECT_EQ(H(Index(aligned)).previous, 1u);
  EXPECT_GE(GetHeapBlockSize(aligned), 64u);
  EXPECT_EQ(CheckHeap(kSmall), "");

  FreeHeapBlock(aligned, 1);
  EXPECT_EQ(CheckHeap(kSmall), "");
  FreeHeapBlock(before, 1);
  EXPECT_EQ(H(1).next & kHeapIndexMask, T);
  EXPECT_EQ(H(1).nextFree, T);
  EXPECT_EQ(CheckHeap(kSmall), "");
}

TEST_F(HeapTest, AnAlignedFirstBlockMovesItsGapIntoTheSentinel) {
  const u32 aligned = AllocateHeapBlockAligned(64, 256, 1);
  EXPECT_EQ(aligned, base + 256);
  EXPECT_EQ(H(0).next & kHeapIndexMask, Index(aligned));
  EXPECT_EQ(H(Index(aligned)).previous, 0u);
  EXPECT_EQ(CheckHeap(kSmall), "");
  FreeHeapBlock(aligned, 1);  // never merged into the sentinel
  EXPECT_EQ(H(0).next & kHeapIndexMask, Index(aligned));
  EXPECT_EQ(H(0).nextFree, Index(aligned));
  EXPECT_EQ(CheckHeap(kSmall), "");
}

TEST_F(HeapTest, SmallAlignmentsMoveNothing) {
  for (u32 alignment : {0u, 1u, 16u}) {
    SCOPED_TRACE(alignment);
    const u32 block = AllocateHeapBlockAligned(16, alignment, 1);
    EXPECT_EQ(block, base + 32);
    EXPECT_EQ(GetHeapBlockSize(block), alignment == 0 ? 16u : 32u);
    FreeHeapBlock(block, 1);
  }
}

TEST_F(HeapTest, ZeroSizesAndNullBlocks) {
  EXPECT_EQ(AllocateHeapBlock(0, 1), 0u);
  EXPECT_EQ(AllocateHeapBlockAligned(0, 256, 1), 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(0), -1);
  EXPECT_EQ(QueryHeapBlockSize(0), -1);
  EXPECT_EQ(GetHeapBlockSize(0), 0u);
  FreeHeapBlock(0, 1);
  ReleaseHeapBlock(0);
  // A request of 0 units is served with an empty payload.
  const u32 empty = AllocateHeapUnits(0, 1);
  EXPECT_EQ(empty, base + 32);
  EXPECT_EQ(GetHeapBlockSize(empty), 0u);
  FreeHeapBlock(empty, 1);
  EXPECT_EQ(CheckHeap(kSmall), "");
}

TEST_F(HeapTest, SizesNear4GiBFailInsteadOfWrappingToZero) {
  SetThreadHeapIndex(kLarge);
  for (u32 size : {0xFFFF'FFFFu, 0xFFFF'FFF1u}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(AllocateHeapBlock(size, 1), 0u);
    EXPECT_EQ(AllocateHeapBlockAligned(size, 16, 1), 0u);
    EXPECT_EQ(AllocateHeapBlockAligned(16, size, 1), 0u);
    EXPECT_EQ(OperatorNewArray(size), 0u);
    SetThreadTopDown();
    EXPECT_EQ(OperatorNewArray(size), 0u);
    EXPECT_EQ(OperatorNew(size), 0u);
    SetThreadBottomUp();
  }
  EXPECT_EQ(CheckHeap(kLarge), "");
}

TEST_F(HeapTest, AFullHeapGivesZero) {
  const u32 all = AllocateHeapBlock((T - 2) * kHeapUnitSize, 1);
  EXPECT_EQ(all, base + 32);
  EXPECT_EQ(H(0).nextFree, T);
  EXPECT_EQ(AllocateHeapBlock(1, 1), 0u);
  EXPECT_EQ(AllocateHeapUnits(0, 1), 0u);
  SetThreadTopDown();
  EXPECT_EQ(AllocateHeapUnits(0, 1), 0u);
  FreeHeapBlock(all, 1);
  EXPECT_EQ(CheckHeap(kSmall), "");
}

TEST_F(HeapTest, BlocksAreReleasedIntoTheirOwnHeap) {
  const u32 small = AllocateHeapBlock(16, 1);
  SetThreadHeapIndex(kLarge);
  EXPECT_EQ(GetHeapIndexOfBlock(small), static_cast<s32>(kSmall));
  FreeHeapBlock(small, 1);
  EXPECT_EQ(H(1).next & kHeapIndexMask, T);
  EXPECT_EQ(CheckHeap(kSmall), "");
  EXPECT_EQ(CheckHeap(kLarge), "");
}

// Thousands of random allocations and releases in both directions, with aligned requests, on a
// heap small enough to fill up; every invariant is checked after every operation, and no block
// overlaps another or loses its contents.
TEST_F(HeapTest, RandomSequencesKeepEveryInvariant) {
  SetThreadHeapIndex(kLarge);
  const u32 large_base = (*HeapRecords)[kLarge].base;
  // Shrink the large heap to 64 KiB so that the sequence runs into full-heap failures too.
  (*HeapRecords)[kLarge].end = large_base + 0x10000;
  FormatHeap(large_base, large_base + 0x10000);

  struct Live {
    u32 size;
    u8 fill;
  };
  std::map<u32, Live> live;
  std::mt19937 random(20240611);
  u32 failures = 0;
  for (int step = 0; step < 4000; ++step) {
    const u32 choice = random() % 10;
    if (choice < 4 && !live.empty()) {
      auto it = std::next(live.begin(), static_cast<long>(random() % live.size()));
      const u8* bytes = guest::HostAddress(it->first);
      for (u32 k = 0; k < it->second.size; ++k) ASSERT_EQ(bytes[k], it->second.fill) << "block " << it->first;
      if (random() % 2 == 0) {
        OperatorDelete(it->first);
      } else {
        FreeHeapBlock(it->first, 2);
      }
      live.erase(it);
    } else {
      u32 size = 1 + random() % (random() % 4 == 0 ? 4096 : 200);
      u32 alignment = 0;
      u32 block = 0;
      (random() % 2 == 0 ? SetThreadTopDown : SetThreadBottomUp)();
      switch (choice) {
        case 4:
          alignment = 16u << (random() % 9);
          block = AllocateHeapBlockAligned(size, alignment, 1);
          break;
        case 5:
          size = 0;
          block = OperatorNew(0);
          break;
        case 6:
          block = AllocateHeapUnits(HeapUnitsForBytes(size), 0);
          break;
        default:
          block = (random() % 2 == 0 ? OperatorNew : OperatorNewArray)(size);
          break;
      }
      if (block == 0) {
        ++failures;
      } else {
        ASSERT_EQ(GetHeapIndexOfBlock(block), static_cast<s32>(kLarge));
        ASSERT_GE(GetHeapBlockSize(block), size);
        if (alignment != 0) {
          ASSERT_EQ(block % alignment, 0u);
        }
        auto after = live.lower_bound(block);
        if (after != live.end()) {
          ASSERT_LE(block + size, after->first);
        }
        if (after != live.begin()) {
          ASSERT_LE(std::prev(after)->first + std::prev(after)->second.size, block);
        }
        const u8 fill = static_cast<u8>(random());
        std::memset(guest::HostAddress(block), fill, size);
        live[block] = Live{size, fill};
      }
    }
    ASSERT_EQ(CheckHeap(kLarge), "") << "after step " << step;
  }
  EXPECT_GT(failures, 0u);
  for (const auto& [block, entry] : live) FreeHeapBlock(block, 1);
  EXPECT_EQ(CheckHeap(kLarge), "");
  // One free block remains (after the sentinel, which may have absorbed an alignment gap).
  const u32 first = Header(kLarge, 0).next & kHeapIndexMask;
  EXPECT_EQ(Header(kLarge, 0).nextFree, first);
  EXPECT_EQ(Header(kLarge, first).next & kHeapIndexMask, 0x1000u);
}

}  // namespace
}  // namespace game
