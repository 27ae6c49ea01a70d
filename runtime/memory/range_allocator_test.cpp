#include "runtime/memory/range_allocator.h"

#include <gtest/gtest.h>

namespace {

TEST(RangeAllocatorTest, AllocatesAlignedBlocksWithinBounds) {
  guest::RangeAllocator ranges(0x10000, 0x20000);
  const u32 a = ranges.Allocate(100);
  EXPECT_EQ(a, 0x10000u);
  EXPECT_EQ(ranges.SizeOf(a), 112u);
  const u32 b = ranges.Allocate(0x1000, 0x1000);
  EXPECT_EQ(b, 0x11000u);
  EXPECT_EQ(ranges.Allocate(16, 16, 0x18000, 0x18010), 0x18000u);
  EXPECT_EQ(ranges.Allocate(32, 16, 0x18000, 0x18020), 0u) << "only 16 bytes are free in that window";
  EXPECT_EQ(ranges.Allocate(0x100000), 0u);
  EXPECT_EQ(ranges.Allocate(0), 0u);
  EXPECT_EQ(ranges.Allocate(16, 3), 0u);
}

TEST(RangeAllocatorTest, FreedBlocksCoalesce) {
  guest::RangeAllocator ranges(0x10000, 0x10300);
  const u32 a = ranges.Allocate(0x100);
  const u32 b = ranges.Allocate(0x100);
  const u32 c = ranges.Allocate(0x100);
  EXPECT_EQ(ranges.Allocate(16), 0u);
  EXPECT_TRUE(ranges.Free(b));
  EXPECT_TRUE(ranges.Free(a));
  EXPECT_TRUE(ranges.Free(c));
  EXPECT_FALSE(ranges.Free(c)) << "double free is refused";
  EXPECT_FALSE(ranges.Free(0x10010)) << "not a block start";
  EXPECT_EQ(ranges.Allocate(0x300), 0x10000u);
}

TEST(RangeAllocatorTest, FindsTheBlockHoldingAnAddress) {
  guest::RangeAllocator ranges(0x10000, 0x20000);
  const u32 a = ranges.Allocate(0x100);
  const u32 b = ranges.Allocate(0x100, 16, 0x10400);
  u32 size = 0;
  EXPECT_EQ(ranges.BlockContaining(a, &size), a);
  EXPECT_EQ(size, 0x100u);
  EXPECT_EQ(ranges.BlockContaining(b + 0xFF, &size), b);
  EXPECT_EQ(ranges.BlockContaining(a + 0x100, &size), 0u) << "one past the end of a block";
  EXPECT_EQ(ranges.BlockContaining(0x8000, nullptr), 0u);
  EXPECT_EQ(ranges.BlockContaining(0xFFFFFFFF, nullptr), 0u);
}

}  // namespace
