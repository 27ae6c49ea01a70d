#include "game/system/fixed_size_pool.h"

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "runtime/cpu/call.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

// Heap 0 has 1 KiB, heap 1 64 KiB; the test allocates from heap 2, the pools from heap 1.
class FixedSizePoolTest : public testing_support::ConsoleMemoryTest {
 protected:
  static constexpr u32 kTinyHeap = 0;
  static constexpr u32 kPoolHeap = 1;
  static constexpr u32 kCallerHeap = 2;

  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({1, 64}, 4);
    SetThreadHeapIndex(kCallerHeap);
    pool = OperatorNew(sizeof(FixedSizePool));
  }

  FixedSizePool& P() const { return *guest::View<FixedSizePool>(pool); }

  u32 pool = 0;
};

TEST_F(FixedSizePoolTest, FreedElementsComeBackLastInFirstOut) {
  FixedSizePool::Construct(pool, 80, 4, kPoolHeap, 1);
  ASSERT_NE(P().arena.firstBlock, 0u);
  EXPECT_EQ(P().freeElements, 0u);
  const u32 a = FixedSizePool::Alloc(pool);
  const u32 b = FixedSizePool::Alloc(pool);
  EXPECT_EQ(a, P().arena.firstBlock + 20);
  EXPECT_EQ(b, a + 80);

  EXPECT_EQ(FixedSizePool::Free(pool, 0), 0u);
  EXPECT_EQ(P().freeElements, 0u);
  EXPECT_EQ(FixedSizePool::Free(pool, a), a);
  EXPECT_EQ(FixedSizePool::Free(pool, b), b);
  EXPECT_EQ(P().freeElements, b);
  EXPECT_EQ(guest::Load32(b), a);  // the link through the first word

  EXPECT_EQ(FixedSizePool::Alloc(pool), b);
  EXPECT_EQ(FixedSizePool::Alloc(pool), a);
  EXPECT_EQ(FixedSizePool::Alloc(pool), a + 160);  // the free list is empty again: from the arena
}

TEST_F(FixedSizePoolTest, DestroyingThePoolFreesEveryBlockOnce) {
  FixedSizePool::Construct(pool, 68, 1, kPoolHeap, 1);
  u32 elements[5];
  for (u32& element : elements) element = FixedSizePool::Alloc(pool);
  FixedSizePool::Free(pool, elements[1]);
  FixedSizePool::Free(pool, elements[3]);
  FixedSizePool::Destruct(pool);
  EXPECT_EQ(P().freeElements, 0u);
  EXPECT_EQ(P().arena.firstBlock, 0u);
  EXPECT_EQ(heap_testing::Header(kPoolHeap, 0).nextFree, 1u);
  EXPECT_EQ(heap_testing::CheckHeap(kPoolHeap), "");

  FixedSizePool::Construct(pool, 68, 2, kPoolHeap, 0);
  ASSERT_NE(FixedSizePool::Alloc(pool), 0u);
  guest::CallVirtual<void>(pool, 0, 1u);
  EXPECT_EQ(heap_testing::Header(kPoolHeap, 0).nextFree, 1u);
  EXPECT_EQ(heap_testing::CheckHeap(kPoolHeap), "");
  EXPECT_EQ(heap_testing::CheckHeap(kCallerHeap), "");
}

TEST_F(FixedSizePoolTest, AnExhaustedHeapGivesZero) {
  FixedSizePool::Construct(pool, 200, 2, kTinyHeap, 0);
  u32 count = 0;
  while (FixedSizePool::Alloc(pool) != 0) ++count;
  EXPECT_EQ(count, 4u);  // two 420-byte blocks
  EXPECT_EQ(P().freeElements, 0u);
  FixedSizePool::Destruct(pool);
  EXPECT_EQ(heap_testing::CheckHeap(kTinyHeap), "");
}

}  // namespace
}  // namespace game
