// The heaps find their blocks through a free-block index; the blocks they choose and the headers
// they write must be exactly those of a plain walk over the headers. Two heaps of the same size
// run the same requests side by side: one through the heap operations, one through the walks
// below, and both heaps must hold the same bytes after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using heap_testing::CheckHeap;

// First fit by walking the headers, in every direction, as the heap operations were first built.
// `owner` is the heap index written into allocated blocks, so both heaps hold the same words.
class WalkingHeap {
 public:
  WalkingHeap(u32 base, u32 units, u32 owner) : base_(base), T(units), owner_(owner) {}

  u32 AllocateBottomUp(u32 units, u32 kind) {
    u32 holder = 0;
    u32 i = at(0).nextFree;
    while (true) {
      if (i >= T) return 0;
      if (next(i) - i - 1 >= units) break;
      holder = i;
      i = at(i).nextFree;
    }
    HeapBlockHeader& block = at(i);
    const u32 after = next(i);
    if (after - i - 1 == units) {
      at(holder).nextFree = block.nextFree;
      block.nextFree = 0;
    } else {
      const u32 n = i + units + 1;
      HeapBlockHeader& rest = at(n);
      rest.next = block.next;
      rest.previous = i;
      rest.nextFree = block.nextFree;
      rest.heapIndex = block.heapIndex;
      block.next = n;
      block.nextFree = 0;
      at(holder).nextFree = n;
      if (after < T) at(after).previous = n;
    }
    block.heapIndex = owner_;
    SetKind(block, kind);
    return payload(i);
  }

  u32 AllocateTopDown(u32 units, u32 kind) {
    u32 i = at(0).nextFree;
    if (i >= T) return 0;
    while (at(i).nextFree < T) i = at(i).nextFree;
    u32 after;
    while (true) {
      after = next(i);
      const s64 available = static_cast<s64>(after) - i - 1 - (after == T ? 1 : 0);
      if (at(i).nextFree != 0 && available >= static_cast<s64>(units)) {
        if (available == static_cast<s64>(units)) {
          HeapBlockHeader& block = at(i);
          u32 p = block.previous;
          while (p != 0 && at(p).nextFree != i) p = at(p).previous;
          at(p).nextFree = block.nextFree;
          block.nextFree = 0;
          block.heapIndex = owner_;
          SetKind(block, kind);
          return payload(i);
        }
        break;
      }
      if (at(i).previous == 0) return 0;
      i = at(i).previous;
    }
    const u32 n = after - units - 1 - (after == T ? 1 : 0);
    at(n) = HeapBlockHeader{after | (kind << kHeapBlockKindShift), i, 0, owner_};
    at(i).next = n;
    if (after < T) at(after).previous = n;
    return payload(n);
  }

  u32 AllocateUnits(u32 units, u32 kind, bool top_down) {
    return top_down ? AllocateTopDown(units, kind) : AllocateBottomUp(units, kind);
  }

  u32 AllocateAligned(u32 size, u32 alignment, u32 kind, bool top_down) {
    if (size == 0) return 0;
    const u32 a = HeapUnitsForBytes(alignment);
    const u32 p = AllocateUnits(a + HeapUnitsForBytes(size), kind, top_down);
    if (p == 0) return 0;
    const u64 step = static_cast<u64>(a) * kHeapUnitSize;
    if (a == 0 || p % step == 0) return p;
    const u32 aligned = static_cast<u32>((p + step - 1) / step * step);
    const u32 index = (aligned - base_) / kHeapUnitSize - 1;
    const HeapBlockHeader old = at((p - base_) / kHeapUnitSize - 1);
    at(index) = HeapBlockHeader{old.next, old.previous, old.nextFree, owner_};
    HeapBlockHeader& previous = at(old.previous);
    previous.next = (previous.next & ~kHeapIndexMask) | index;
    const u32 after = old.next & kHeapIndexMask;
    if (after < T) at(after).previous = index;
    return aligned;
  }

  void Release(u32 address) {
    const u32 i = (address - base_) / kHeapUnitSize - 1;
    u32 current = i;
    const u32 p = at(i).previous;
    if (p != 0 && at(p).nextFree != 0) {
      const u32 after = next(i);
      at(p).next = at(i).next;
      if (after < T) at(after).previous = p;
      at(i) = HeapBlockHeader{};
      current = p;
    } else {
      u32 holder = 0;
      const u32 first = at(0).nextFree;
      if (first < i) {
        holder = first;
        while (at(holder).nextFree < i) holder = at(holder).nextFree;
      }
      at(i).nextFree = at(holder).nextFree;
      at(holder).nextFree = i;
    }
    const u32 after = next(current);
    if (after < T && at(after).nextFree != 0) {
      HeapBlockHeader& block = at(current);
      const u32 beyond = next(after);
      block.next = at(after).next;
      block.nextFree = at(after).nextFree;
      at(after) = HeapBlockHeader{};
      if (beyond < T) at(beyond).previous = current;
    }
  }

  u32 base() const { return base_; }

 private:
  HeapBlockHeader& at(u32 index) const { return *guest::View<HeapBlockHeader>(base_ + index * kHeapUnitSize); }
  u32 next(u32 index) const { return at(index).next & kHeapIndexMask; }
  u32 payload(u32 index) const { return base_ + (index + 1) * kHeapUnitSize; }
  static void SetKind(HeapBlockHeader& header, u32 kind) {
    header.next = (header.next & kHeapIndexMask) | (kind << kHeapBlockKindShift);
  }

  u32 base_;
  u32 T;
  u32 owner_;
};

// Heaps 0 and 1 are 48 KiB each: heap 0 runs the heap operations, heap 1 the walks. Aligned
// requests go by console address, so the two bases differ by a multiple of every alignment asked
// for (16 to 1,024 bytes, and 48).
class HeapFirstFitTest : public testing_support::ConsoleMemoryTest {
 protected:
  static constexpr u32 kHeapBytes = 48 * 1024;

  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({48, 48}, 4);
    SetThreadHeapIndex(0);
    ASSERT_EQ((*HeapRecords)[0].end - (*HeapRecords)[0].base, kHeapBytes);
    ASSERT_EQ((*HeapRecords)[1].end - (*HeapRecords)[1].base, kHeapBytes);
    ASSERT_TRUE(HeapIndexChecking());
  }

  u32 Base(u32 heap) const { return (*HeapRecords)[heap].base; }
};

TEST_F(HeapFirstFitTest, ChoosesAndWritesExactlyWhatTheWalkDoes) {
  const u32 base = Base(0);
  WalkingHeap walk(Base(1), kHeapBytes / kHeapUnitSize, 0);
  ASSERT_EQ(std::memcmp(guest::HostAddress(base), guest::HostAddress(walk.base()), kHeapBytes), 0);

  std::vector<u32> live;  // offsets from the heap's base
  std::mt19937 random(41);
  u32 failures = 0;
  u32 top_down = 0;
  for (int step = 0; step < 100000; ++step) {
    const u32 choice = random() % 100;
    if (choice < 45 && !live.empty()) {
      const size_t k = random() % live.size();
      const u32 offset = live[k];
      live[k] = live.back();
      live.pop_back();
      if (random() % 2 == 0) {
        FreeHeapBlock(base + offset, random() % 16);
      } else {
        ReleaseHeapBlock(base + offset);
      }
      walk.Release(walk.base() + offset);
    } else {
      const bool down = random() % 3 == 0;
      top_down += down ? 1 : 0;
      (down ? SetThreadTopDown : SetThreadBottomUp)();
      const u32 kind = random() % 16;
      u32 size = random() % 8 == 0 ? random() % 4096 : random() % 320;
      if (random() % 200 == 0) size = kHeapBytes + random() % kHeapBytes;  // larger than the heap
      u32 got = 0;
      u32 expected = 0;
      switch (random() % 4) {
        case 0:
          got = AllocateHeapBlock(size, kind);
          expected = size == 0 ? 0 : walk.AllocateBottomUp(HeapUnitsForBytes(size), kind);
          break;
        case 1:
          got = AllocateHeapUnits(HeapUnitsForBytes(size), kind);
          expected = walk.AllocateUnits(HeapUnitsForBytes(size), kind, down);
          break;
        case 2:
          got = AllocateHeapUnitsFromTop(HeapUnitsForBytes(size), kind);
          expected = walk.AllocateTopDown(HeapUnitsForBytes(size), kind);
          break;
        default: {
          const u32 alignment = random() % 4 == 0 ? random() % 64 : 16u << (random() % 7);
          got = AllocateHeapBlockAligned(size, alignment, kind);
          expected = walk.AllocateAligned(size, alignment, kind, down);
          break;
        }
      }
      ASSERT_EQ(got == 0, expected == 0) << "step " << step;
      if (got == 0) {
        ++failures;
      } else {
        ASSERT_EQ(got - base, expected - walk.base()) << "step " << step;
        live.push_back(got - base);
      }
    }
    // Every header word (and every cleared header) of the two heaps is the same.
    ASSERT_EQ(std::memcmp(guest::HostAddress(base), guest::HostAddress(walk.base()), kHeapBytes), 0)
        << "step " << step;
  }
  EXPECT_GT(failures, 1000u);
  EXPECT_GT(top_down, 10000u);
  for (u32 offset : live) {
    FreeHeapBlock(base + offset, 1);
    walk.Release(walk.base() + offset);
  }
  EXPECT_EQ(std::memcmp(guest::HostAddress(base), guest::HostAddress(walk.base()), kHeapBytes), 0);
  EXPECT_EQ(CheckHeap(0), "");
  SetThreadBottomUp();
}

// Heaps of 512 KiB holding thousands of small blocks, so that the free blocks number in the
// thousands and the index reorganises itself many times over; the requests go both ways.
class HeapFirstFitManyBlocksTest : public testing_support::ConsoleMemoryTest {
 protected:
  static constexpr u32 kHeapBytes = 512 * 1024;

  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({512, 512}, 4);
    SetThreadHeapIndex(0);
    ASSERT_EQ((*HeapRecords)[0].end - (*HeapRecords)[0].base, kHeapBytes);
    ASSERT_EQ((*HeapRecords)[1].end - (*HeapRecords)[1].base, kHeapBytes);
    ASSERT_TRUE(HeapIndexChecking());
  }
};

TEST_F(HeapFirstFitManyBlocksTest, ChoosesAndWritesExactlyWhatTheWalkDoes) {
  const u32 base = (*HeapRecords)[0].base;
  WalkingHeap walk((*HeapRecords)[1].base, kHeapBytes / kHeapUnitSize, 0);
  std::vector<u32> live;
  std::mt19937 random(4141);
  size_t most_live = 0;
  for (int step = 0; step < 60000; ++step) {
    // Mostly allocations while the heap fills, then as many releases as allocations.
    const u32 release_share = step < 20000 ? 30 : 50;
    if (random() % 100 < release_share && !live.empty()) {
      const size_t k = random() % live.size();
      const u32 offset = live[k];
      live[k] = live.back();
      live.pop_back();
      ReleaseHeapBlock(base + offset);
      walk.Release(walk.base() + offset);
    } else {
      const bool down = random() % 4 == 0;
      (down ? SetThreadTopDown : SetThreadBottomUp)();
      const u32 size = random() % 16 == 0 ? random() % 2048 : 1 + random() % 96;
      u32 got = 0;
      u32 expected = 0;
      if (random() % 8 == 0) {
        const u32 alignment = 16u << (random() % 5);
        got = AllocateHeapBlockAligned(size, alignment, 1);
        expected = walk.AllocateAligned(size, alignment, 1, down);
      } else {
        got = AllocateHeapUnits(HeapUnitsForBytes(size), 2);
        expected = walk.AllocateUnits(HeapUnitsForBytes(size), 2, down);
      }
      ASSERT_EQ(got == 0, expected == 0) << "step " << step;
      if (got != 0) {
        ASSERT_EQ(got - base, expected - walk.base()) << "step " << step;
        live.push_back(got - base);
      }
    }
    most_live = std::max(most_live, live.size());
    // Whole heaps compared every few steps: a wrong word stays wrong until it is compared.
    if (step % 16 == 0) {
      ASSERT_EQ(std::memcmp(guest::HostAddress(base), guest::HostAddress(walk.base()), kHeapBytes), 0)
          << "step " << step;
    }
  }
  EXPECT_GT(most_live, 3000u);
  for (u32 offset : live) {
    ReleaseHeapBlock(base + offset);
    walk.Release(walk.base() + offset);
  }
  EXPECT_EQ(std::memcmp(guest::HostAddress(base), guest::HostAddress(walk.base()), kHeapBytes), 0);
  EXPECT_EQ(CheckHeap(0), "");
  SetThreadBottomUp();
}

// Formatting a heap that holds blocks makes the next allocation see the formatted heap.
TEST_F(HeapFirstFitTest, AFormattedHeapIsSeenAfresh) {
  const u32 base = Base(0);
  const u32 a = AllocateHeapBlock(100, 1);
  const u32 b = AllocateHeapBlock(100, 1);
  FreeHeapBlock(a, 1);
  EXPECT_EQ(AllocateHeapBlock(200, 1), b + 128);
  FormatHeap(base, base + kHeapBytes);
  EXPECT_EQ(AllocateHeapBlock(200, 1), base + 32);
  EXPECT_EQ(CheckHeap(0), "");
}

// With checking on, an index that no longer matches the headers stops the title.
TEST_F(HeapFirstFitTest, AnIndexBehindTheHeadersStopsTheTitle) {
  const u32 a = AllocateHeapBlock(100, 1);
  AllocateHeapBlock(100, 1);
  EXPECT_DEATH(
      {
        // Unlink the remainder from the free list by hand: the index still holds it.
        heap_testing::Header(0, 0).nextFree = heap_testing::HeapUnits(0);
        FreeHeapBlock(a, 1);
      },
      "is missing from the index|the index holds");
}

}  // namespace
}  // namespace game
