#include "game/core/heap_creation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/critical_section.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using heap_testing::CheckHeap;
using heap_testing::Header;
using heap_testing::Region;
using heap_testing::WriteLayout;

class HeapCreationTest : public testing_support::ConsoleMemoryTest {
 protected:
  // A 1 MiB region at A.
  static constexpr u32 A = heap_testing::kRegionStart;
  // Heap names, outside every heap.
  static constexpr u32 kText = heap_testing::kScratch + 0x8000;

  static void ExpectBounds(u32 heap, u32 base, u32 end) {
    const HeapRecord& record = (*HeapRecords)[heap];
    EXPECT_EQ(record.base, base) << "heap " << heap;
    EXPECT_EQ(record.end, end) << "heap " << heap;
    EXPECT_EQ(record.creationBase, base) << "heap " << heap;
    EXPECT_EQ(record.creationEnd, end) << "heap " << heap;
  }

  static void ExpectFresh(u32 heap) {
    const u32 units = heap_testing::HeapUnits(heap);
    EXPECT_EQ(Header(heap, 0).next, 1u);
    EXPECT_EQ(Header(heap, 0).nextFree, 1u);
    EXPECT_EQ(Header(heap, 1).next, units);
    EXPECT_EQ(Header(heap, 1).nextFree, units);
    EXPECT_EQ(CheckHeap(heap), "");
  }

  static u32 WriteText(const char* text) {
    std::memcpy(guest::HostAddress(kText), text, std::strlen(text) + 1);
    return kText;
  }
};

TEST_F(HeapCreationTest, HeapsAreCarvedFromTheTopOfTheRegion) {
  CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16, 32}}}), 8);
  EXPECT_EQ(*HeapCount, 3u);
  ExpectBounds(0, A + 0xFC000, A + 0x100000);
  ExpectBounds(1, A + 0xF4000, A + 0xFC000);
  ExpectBounds(2, A, A + 0xF4000);
  for (u32 h = 0; h < 3; ++h) ExpectFresh(h);
  EXPECT_EQ(Header(2, 1).next, 0xF400u);
  for (u32 h = 0; h < 8; ++h) {
    EXPECT_EQ((*HeapRecords)[h].enabled, 1u);
    EXPECT_EQ((*HeapRecords)[h].reserved, 0xFFFF'FFFFu);
  }
  EXPECT_EQ((*HeapRecords)[8].enabled, 0u);
  const ThreadAllocEntry* table = *ThreadAllocTable;
  for (u32 e = 1; e < kThreadAllocEntryCount; ++e) EXPECT_EQ(table[e].heapIndex, 2u) << e;
  EXPECT_EQ(table[0].heapIndex, 0u);
  EXPECT_EQ(*RegionCount, 1u);
  EXPECT_EQ((*HeapRegions)[0].start, A);
  EXPECT_EQ((*HeapRegions)[0].end, A + 0x100000);
  EXPECT_EQ((*HeapRegions)[0].sizeTable, 0u);
  EXPECT_EQ(*MaxHeapCount, 8u);
  EXPECT_EQ(*HeapsReady, 1u);
  EXPECT_NE(*HeapOwnerThread, 0u);
}

TEST_F(HeapCreationTest, RegionBoundsAreRoundedInward) {
  CreateHeaps(WriteLayout({Region{A + 4, A + 0x100009, {}, true}}), 4);
  EXPECT_EQ(*HeapCount, 1u);
  ExpectBounds(0, A + 16, A + 0x100000);
  ExpectFresh(0);
}

TEST_F(HeapCreationTest, HeapNumberingContinuesIntoTheNextRegion) {
  CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16}}, Region{A + 0x200000, A + 0x300000, {8}}}), 8);
  EXPECT_EQ(*HeapCount, 4u);
  ExpectBounds(1, A, A + 0xFC000);
  ExpectBounds(2, A + 0x2FE000, A + 0x300000);
  ExpectBounds(3, A + 0x200000, A + 0x2FE000);
  for (u32 h = 0; h < 4; ++h) {
    EXPECT_EQ((*HeapRecords)[h].regionIndex, h < 2 ? 0u : 1u);
    ExpectFresh(h);
  }
  EXPECT_EQ(*RegionCount, 2u);
}

TEST_F(HeapCreationTest, ASizeOfZeroMakesAnEmptyHeapWithoutHeaders) {
  CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16, 0}}}), 8);
  EXPECT_EQ(*HeapCount, 3u);
  ExpectBounds(1, A + 0xFC000, A + 0xFC000);
  ExpectFresh(0);  // heap 1's base is heap 0's sentinel, untouched
  SetThreadHeapIndex(1);
  EXPECT_EQ(OperatorNew(16), 0u);
  SetThreadTopDown();
  EXPECT_EQ(OperatorNew(16), 0u);
  EXPECT_EQ(AllocateHeapBlockAligned(16, 64, 1), 0u);
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  EXPECT_EQ(GetHeapStatistics(1, statistics), 1u);
  EXPECT_EQ(guest::View<HeapStatistics>(statistics)->totalBytes, 0u);
  EXPECT_EQ(guest::View<HeapStatistics>(statistics)->largestFreeBytes, 0u);
  ExpectFresh(0);
}

TEST_F(HeapCreationTest, ARestOfOneUnitHoldsOnlyItsSentinel) {
  // Heap 1 is [A, A + 16): its sentinel names T as first block and first free block.
  CreateHeaps(WriteLayout({Region{A, A + 0x400 + 16, {1}}}), 4);
  ExpectBounds(1, A, A + 16);
  EXPECT_EQ(Header(1, 0).next, 1u);
  EXPECT_EQ(Header(1, 0).nextFree, 1u);
  ExpectFresh(0);  // heap 0 starts right after it and keeps its sentinel
  SetThreadHeapIndex(1);
  EXPECT_EQ(OperatorNew(1), 0u);
  SetThreadTopDown();
  EXPECT_EQ(OperatorNew(0), 0u);
}

TEST_F(HeapCreationTest, RepartitionCarvesFromTheGivenHeapAndKeepsTheOnesBelowIt) {
  CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16, 32}}}), 8);
  SetThreadHeapIndex(0);
  const u32 kept = OperatorNew(100);
  SetThreadHeapIndex(2);
  const u32 lost = OperatorNew(100);
  ASSERT_NE(lost, 0u);
  ASSERT_EQ(SetHeapName(1, WriteText("one")), 1u);
  ASSERT_EQ(SetHeapName(2, WriteText("two")), 1u);

  RepartitionHeaps(1, 0, WriteLayout({Region{0, 0, {4}}}), 1);
  EXPECT_EQ(*HeapCount, 3u);
  ExpectBounds(0, A + 0xFC000, A + 0x100000);
  ExpectBounds(1, A + 0xFB000, A + 0xFC000);
  ExpectBounds(2, A, A + 0xFB000);
  ExpectFresh(1);
  ExpectFresh(2);  // the block allocated in heap 2 is gone
  EXPECT_EQ(GetHeapIndexOfBlock(kept), 0);
  EXPECT_EQ(Header(0, 1).nextFree, 0u);
  EXPECT_EQ(CheckHeap(0), "");
  EXPECT_EQ((*HeapRecords)[1].name[0], 0);
  EXPECT_EQ((*HeapRecords)[2].name[0], 0);
  EXPECT_EQ((*ThreadAllocTable)[5].heapIndex, 2u);
}

TEST_F(HeapCreationTest, RepartitionAtTheTerminatorOnlyFormats) {
  CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16, 32}}}), 8);
  SetThreadHeapIndex(1);
  ASSERT_NE(OperatorNew(100), 0u);
  const u32 layouts = WriteLayout({});
  RepartitionHeaps(1, 0, layouts, 0);
  EXPECT_EQ(Header(1, 1).nextFree, 0u);  // no reset: the block stays
  RepartitionHeaps(1, 0, layouts, 1);
  EXPECT_EQ(*HeapCount, 3u);
  ExpectBounds(1, A + 0xF4000, A + 0xFC000);
  ExpectBounds(2, A, A + 0xF4000);
  ExpectFresh(1);
}

TEST_F(HeapCreationTest, StatisticsOfAHeap) {
  CreateHeaps(WriteLayout({Region{A, A + 0x100000, {1}}}), 4);
  ASSERT_EQ(SetHeapName(0, WriteText("small")), 1u);
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  const HeapStatistics& out = *guest::View<HeapStatistics>(statistics);
  EXPECT_EQ(GetHeapStatistics(0, statistics), 1u);
  EXPECT_EQ(out.totalBytes, 1024u);
  EXPECT_EQ(out.largestFreeBytes, 992u);
  EXPECT_EQ(out.notAllocatedBytes, 1024u);
  EXPECT_STREQ(out.name, "small");

  SetThreadHeapIndex(0);
  ASSERT_NE(OperatorNew(100), 0u);  // 7 units
  GetHeapStatistics(0, statistics);
  EXPECT_EQ(out.largestFreeBytes, 992u - 128u);
  EXPECT_EQ(out.notAllocatedBytes, 1024u - 112u);
}

TEST_F(HeapCreationTest, HeapNamesKeepSevenCharacters) {
  CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16, 32}}}), 8);
  EXPECT_EQ(SetHeapName(1, WriteText("abcdefghij")), 1u);
  EXPECT_EQ(std::memcmp((*HeapRecords)[1].name, "abcdefg\0", 8), 0);
  EXPECT_EQ(SetHeapName(1, WriteText("xy")), 1u);
  EXPECT_EQ(std::memcmp((*HeapRecords)[1].name, "xy\0\0\0\0\0\0", 8), 0);
  EXPECT_EQ(SetHeapName(1, 0), 0u);
  EXPECT_EQ(SetHeapName(3, WriteText("three")), 0u);
  EXPECT_EQ(SetHeapName(0xFFFF'FFFF, WriteText("three")), 0u);
  EXPECT_EQ(std::memcmp((*HeapRecords)[1].name, "xy\0\0\0\0\0\0", 8), 0);
  EXPECT_EQ((*HeapRecords)[3].name[0], 0);
}

TEST_F(HeapCreationTest, DebugFillMarksThePayloadOfFreshHeaps) {
  for (const auto& [flags, expected] : {std::pair<u32, u8>{2, 0xCC}, std::pair<u32, u8>{0, 0}}) {
    SCOPED_TRACE(flags);
    std::memset(guest::HostAddress(A), 0x5A, 0x100000);
    SetHeapDebugFill(flags, 0xCC);
    EXPECT_EQ(*HeapDebugFlags, flags);
    EXPECT_EQ(*HeapFillByte, 0xCC);
    CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16}}}), 4);
    for (u32 h = 0; h < 2; ++h) {
      const u32 base = (*HeapRecords)[h].base;
      // Past the two headers, through the end of the heap.
      const u8* bytes = guest::HostAddress(base + 32);
      const u32 size = (*HeapRecords)[h].end - base - 32;
      EXPECT_EQ(std::count(bytes, bytes + size, expected), static_cast<long>(size)) << "heap " << h;
    }
  }
}

TEST_F(HeapCreationTest, LockAllHeapsHoldsEveryHeapLock) {
  CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16}}}), 4);
  LockAllHeaps();
  u32 entered = 0;
  std::thread other([&] {
    for (u32 h = 0; h < kHeapRecordCount; ++h) entered += zix::kernel::RtlTryEnterCriticalSection(HeapLockAddress(h));
  });
  other.join();
  EXPECT_EQ(entered, 0u);
  UnlockAllHeaps();
  std::thread again([&] {
    for (u32 h = 0; h < kHeapRecordCount; ++h) {
      entered += zix::kernel::RtlTryEnterCriticalSection(HeapLockAddress(h));
      zix::kernel::RtlLeaveCriticalSection(HeapLockAddress(h));
    }
  });
  again.join();
  EXPECT_EQ(entered, kHeapRecordCount);
}

// Layouts that would put heaps outside their region or beyond the records stop the title before
// any heap record is written.
using HeapCreationDeathTest = HeapCreationTest;

TEST_F(HeapCreationDeathTest, SizesThatDoNotFitTheRegionStop) {
  EXPECT_DEATH(CreateHeaps(WriteLayout({Region{A, A + 0x100000, {512, 513}}}), 8), "does not fit");
  EXPECT_DEATH(CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16, -2}}}), 8), "does not fit");
  EXPECT_DEATH(CreateHeaps(WriteLayout({Region{A + 0x100000, A, {}}}), 8), "below its start");
  EXPECT_DEATH(CreateHeaps(WriteLayout({Region{A + 8, A + 12, {}}}), 8), "below its start");
}

TEST_F(HeapCreationDeathTest, MoreHeapsThanTheLimitStop) {
  EXPECT_DEATH(CreateHeaps(WriteLayout({Region{A, A + 0x100000, {1, 1, 1}}}), 3), "more than 3 heaps");
  EXPECT_DEATH(CreateHeaps(WriteLayout({Region{A, A + 0x100000, {1, 1}}, Region{A + 0x200000, A + 0x300000, {}}}), 3),
               "more than 3 heaps");
  EXPECT_DEATH(CreateHeaps(WriteLayout({Region{A, A + 0x100000, {}}}), 65), "records for 64");
  EXPECT_DEATH(CreateHeaps(WriteLayout({Region{A, A + 0x10000, {}}, Region{A + 0x10000, A + 0x20000, {}},
                                        Region{A + 0x20000, A + 0x30000, {}}, Region{A + 0x30000, A + 0x40000, {}},
                                        Region{A + 0x40000, A + 0x50000, {}}}),
                            8),
               "more than 4 regions");
  EXPECT_DEATH(CreateHeaps(WriteLayout({}), 8), "no regions");
}

TEST_F(HeapCreationDeathTest, RepartitionIsCheckedToo) {
  CreateHeaps(WriteLayout({Region{A, A + 0x100000, {16, 32}}}), 4);
  // Heap 1 ends at A + 0xFC000: 1009 KiB do not fit below it.
  EXPECT_DEATH(RepartitionHeaps(1, 0, WriteLayout({Region{0, 0, {1009}}}), 1), "does not fit");
  EXPECT_DEATH(RepartitionHeaps(1, 0, WriteLayout({Region{0, 0, {1, 1, 1}}}), 1), "more than 4 heaps");
  EXPECT_DEATH(RepartitionHeaps(5, 0, WriteLayout({Region{0, 0, {}}}), 1), "beyond the 4 heaps");
  // The checks come first: nothing was changed.
  EXPECT_EQ(*HeapCount, 3u);
  ExpectBounds(1, A + 0xF4000, A + 0xFC000);
}

}  // namespace
}  // namespace game
