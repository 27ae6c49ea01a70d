#include "game/core/allocation_context.h"

#include <gtest/gtest.h>

#include <thread>

#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

// Heaps {16 KiB, 32 KiB, the rest}: the creating thread (this one) starts on heap 2, the last.
class AllocationContextTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({16, 32}, 8);
  }

  template <typename F>
  static void OnOtherThread(F body) {
    std::thread thread(body);
    thread.join();
  }
};

TEST_F(AllocationContextTest, RegistrationClaimsEntriesUntilTheTableIsFull) {
  const ThreadAllocEntry* table = *ThreadAllocTable;
  EXPECT_EQ(table[0].threadId, 0u);
  EXPECT_EQ(table[1].threadId, console::sysapi::GetCurrentThreadId());
  for (u32 e = 0; e < kThreadAllocEntryCount; ++e) EXPECT_EQ(table[e].flag, 1u);
  // Entries 2 to 23 are still free.
  for (u64 k = 0; k < 22; ++k) EXPECT_EQ(RegisterAllocationThread(0x1000 + k), 1u) << k;
  EXPECT_EQ(table[23].threadId, 0x1000u + 21);
  EXPECT_EQ(RegisterAllocationThread(0x2000), 0u);
  // Registration leaves the entry's heap as creation set it.
  EXPECT_EQ(table[23].heapIndex, 2u);
}

TEST_F(AllocationContextTest, TheCreatingThreadStartsOnTheLastHeapAndOthersOnTheDefault) {
  EXPECT_EQ(GetThreadHeapIndex(), 2u);
  EXPECT_EQ(IsThreadAllocationBottomUp(), 1u);
  OnOtherThread([] {
    EXPECT_EQ(GetThreadHeapIndex(), 0u);
    EXPECT_EQ(GetThreadAllocationDirection(), 0u);
    EXPECT_EQ(GetHeapIndexOfBlock(OperatorNew(40)), 0);
    EXPECT_EQ(SetThreadTopDown(), 1u);
    EXPECT_EQ(SetThreadHeapIndexUnlocked(1), 1u);
  });
  // The unregistered thread changed the default entry for every unregistered thread.
  OnOtherThread([] {
    EXPECT_EQ(IsThreadAllocationBottomUp(), 0u);
    EXPECT_EQ(GetThreadHeapIndex(), 1u);
  });
  EXPECT_EQ(IsThreadAllocationBottomUp(), 1u);
  EXPECT_EQ(GetThreadHeapIndex(), 2u);
}

TEST_F(AllocationContextTest, AThreadRegisteredAfterCreationAllocatesFromTheLastHeap) {
  std::vector<s32> sizes(47, 16);
  heap_testing::CreateHeapsInRegion(sizes, 48);
  ASSERT_EQ(*HeapCount, 48u);
  OnOtherThread([] {
    ASSERT_EQ(RegisterAllocationThread(console::sysapi::GetCurrentThreadId()), 1u);
    const u32 block = OperatorNew(40);
    EXPECT_EQ(GetHeapIndexOfBlock(block), 47);
    EXPECT_EQ(block, (*HeapRecords)[47].base + 32);  // bottom-up: the first block
  });
}

TEST_F(AllocationContextTest, PushOperationsSaveTheStateAndRestoreByConvention) {
  guest::StackFrame frame;
  const u32 save = frame.Alloc(sizeof(AllocationSave));
  auto* saved = guest::View<AllocationSave>(save);
  SetThreadHeapIndex(1);

  EXPECT_EQ(PushAllocationDirection(save, 2), save);
  EXPECT_EQ(saved->wasTopDown, 0u);
  EXPECT_EQ(saved->heapIndex, 1u);
  EXPECT_EQ(GetThreadAllocationDirection(), 0u);
  PushAllocationDirection(save, 1);
  EXPECT_EQ(GetThreadAllocationDirection(), 1u);
  PushAllocationDirection(save, 0);
  EXPECT_EQ(saved->wasTopDown, 1u);
  EXPECT_EQ(GetThreadAllocationDirection(), 0u);

  EXPECT_EQ(PushTopDownAllocation(save), save);
  EXPECT_EQ(saved->wasTopDown, 0u);
  EXPECT_EQ(saved->heapIndex, 1u);
  EXPECT_EQ(GetThreadAllocationDirection(), 1u);
  SetThreadHeapIndex(0);
  // The restore convention.
  const u32 w = saved->wasTopDown;
  if (w < 2) SetThreadAllocationDirection(w != 0 ? 1 : 0);
  SetThreadHeapIndex(saved->heapIndex);
  EXPECT_EQ(GetThreadAllocationDirection(), 0u);
  EXPECT_EQ(GetThreadHeapIndex(), 1u);

  EXPECT_EQ(PushLastHeap(save), save);
  EXPECT_EQ(guest::Load32(save), 1u);
  EXPECT_EQ(GetThreadHeapIndex(), GetLastHeapIndex());
  EXPECT_EQ(GetLastHeapIndex(), 2u);
}

TEST_F(AllocationContextTest, OperatorNewOfZeroBytesDependsOnTheDirection) {
  EXPECT_EQ(OperatorNew(0), 0u);
  SetThreadTopDown();
  const u32 block = OperatorNew(0);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(GetHeapBlockSize(block), 16u);  // the spare unit at the heap's end
  EXPECT_EQ(block + 16, (*HeapRecords)[2].end);
  OperatorDelete(block);
}

// A direction that is neither 0 nor 1 is not bottom-up for operator new (units, so 0 bytes are
// served) and not top-down for the heap (first fit from the bottom).
TEST_F(AllocationContextTest, OperatorNewWithAnOtherDirectionAllocatesUnitsFromTheBottom) {
  const u32 base = (*HeapRecords)[2].base;
  SetThreadAllocationDirection(2);
  const u32 empty = OperatorNew(0);
  EXPECT_EQ(empty, base + 32);
  EXPECT_EQ(GetHeapBlockSize(empty), 0u);
  const u32 block = OperatorNew(40);
  EXPECT_EQ(block, base + 48);
  EXPECT_EQ(GetHeapBlockSize(block), 48u);
  EXPECT_EQ(heap_testing::Header(2, 2).heapIndex, 2u);
  OperatorDelete(empty);
  OperatorDelete(block);
  EXPECT_EQ(heap_testing::Header(2, 0).nextFree, 1u);
  EXPECT_EQ(heap_testing::CheckHeap(2), "");
  SetThreadBottomUp();
}

// Release goes to the block's own heap, whichever heap the releasing thread is on.
TEST_F(AllocationContextTest, ABlockIsReleasedIntoItsOwnHeapFromAnotherThread) {
  SetThreadHeapIndex(1);
  const u32 block = OperatorNew(100);
  SetThreadHeapIndex(2);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(block), 1);
  OnOtherThread([&] { OperatorDelete(block); });
  EXPECT_EQ(heap_testing::Header(1, 0).nextFree, 1u);
  EXPECT_EQ(heap_testing::Header(1, 1).next & kHeapIndexMask, heap_testing::HeapUnits(1));
  EXPECT_EQ(heap_testing::CheckHeap(1), "");
  EXPECT_EQ(heap_testing::CheckHeap(2), "");
}

TEST_F(AllocationContextTest, OperatorDeleteReleasesArrayBlocks) {
  const u32 base = (*HeapRecords)[2].base;
  const u32 units = heap_testing::HeapUnits(2);
  const u32 array = OperatorNewArray(100);
  EXPECT_EQ(array, base + 32);
  EXPECT_EQ(guest::Load32(array - 16) >> kHeapBlockKindShift, 2u);
  OperatorDelete(array);
  EXPECT_EQ(heap_testing::Header(2, 0).nextFree, 1u);
  EXPECT_EQ(heap_testing::Header(2, 1).next & kHeapIndexMask, units);
  EXPECT_EQ(heap_testing::CheckHeap(2), "");
}

}  // namespace
}  // namespace game
