#include "console/sysapi/physical_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/console_memory_fixture.h"

namespace console::sysapi {
namespace {

using PhysicalMemoryTest = testing_support::ConsoleMemoryTest;

constexpr u32 kKiB = 1024;
constexpr u32 kMiB = 1024 * 1024;
constexpr u32 kLargePagesReadWrite = 0x20000004;
constexpr u32 kPoolWindowEnd = 0x1FC00000;

u32 Physical(u32 address) { return address & guest::map::kPhysicalMask; }

bool AllZero(u32 address, u32 size) {
  const u8* p = guest::HostAddress(address);
  for (u32 i = 0; i < size; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST_F(PhysicalMemoryTest, BlockLiesInTheRequestedRangeWithItsAlignment) {
  const u32 block = XPhysicalAllocEx(kMiB, 0, kPoolWindowEnd, 64 * kKiB, kLargePagesReadWrite);
  ASSERT_NE(block, 0u);
  EXPECT_GE(block, guest::map::kPhysicalViewBase);
  EXPECT_LT(block, guest::map::kPhysicalViewEnd);
  EXPECT_LE(Physical(block) + kMiB, kPoolWindowEnd);
  EXPECT_EQ(Physical(block) % (64 * kKiB), 0u);
  EXPECT_EQ(XPhysicalSize(block), kMiB);

  // The pool window of the console allocation hooks: exactly the 256 MiB below 0x1FC00000.
  const u32 window = XPhysicalAllocEx(256 * kMiB, kPoolWindowEnd - 256 * kMiB, kPoolWindowEnd, 64 * kKiB,
                                      kLargePagesReadWrite);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(Physical(window), kPoolWindowEnd - 256 * kMiB);
  EXPECT_EQ(XPhysicalAllocEx(64 * kKiB, kPoolWindowEnd - 256 * kMiB, kPoolWindowEnd, 0, kLargePagesReadWrite), 0u)
      << "the window is taken";

  const u32 aligned = XPhysicalAllocEx(4 * kKiB, 0, kPoolWindowEnd, kMiB, 4);
  ASSERT_NE(aligned, 0u);
  EXPECT_EQ(Physical(aligned) % kMiB, 0u);
  EXPECT_NE(Physical(aligned), Physical(block)) << "live blocks never overlap";
}

TEST_F(PhysicalMemoryTest, RequestsThatCannotFitGiveZero) {
  struct Case {
    const char* what;
    u32 size, low, high, alignment;
  };
  const Case cases[] = {
      {"larger than the range", 2 * kMiB, kMiB, 2 * kMiB, 0},
      {"empty range", kMiB, 3 * kMiB, 3 * kMiB, 0},
      {"inverted range", kMiB, 4 * kMiB, 2 * kMiB, 0},
      {"larger than physical memory", 513 * kMiB, 0, 0xFFFFFFFF, 0},
      {"range past physical memory", kMiB, 0x20000000, 0xFFFFFFFF, 0},
      {"alignment pushes it out", 64 * kKiB, 0x10000, 0x30000, 0x40000},
      {"alignment not a power of two", 64 * kKiB, 0, 0xFFFFFFFF, 0x30000},
      {"nothing asked for", 0, 0, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XPhysicalAllocEx(c.size, c.low, c.high, c.alignment, kLargePagesReadWrite), 0u) << c.what;
  }
}

TEST_F(PhysicalMemoryTest, SizesRoundToThePageSizeOfTheProtection) {
  const u32 large = XPhysicalAllocEx(100'000, 0, 0xFFFFFFFF, 0, kLargePagesReadWrite);
  const u32 small = XPhysicalAllocEx(100'000, 0, 0xFFFFFFFF, 0, 4);
  const u32 huge = XPhysicalAlloc(1, 0xFFFFFFFF, 0, 0x80000004);
  EXPECT_EQ(XPhysicalSize(large), 128 * kKiB);
  EXPECT_EQ(XPhysicalSize(small), 100 * kKiB);
  EXPECT_EQ(XPhysicalSize(huge), 16 * kMiB);
  EXPECT_EQ(Physical(huge) % (16 * kMiB), 0u);
  EXPECT_EQ(XPhysicalSize(large + 16), 0u) << "not the start of a block";
  EXPECT_EQ(XPhysicalSize(0), 0u);
}

TEST_F(PhysicalMemoryTest, BlocksComeBackZeroedAndFreedRangesAreReused) {
  for (u32 size : {4 * kKiB, 2 * kMiB}) {
    SCOPED_TRACE(size);
    const u32 block = XPhysicalAlloc(size, 0xFFFFFFFF, 0, kLargePagesReadWrite);
    ASSERT_NE(block, 0u);
    const u32 rounded = XPhysicalSize(block);
    EXPECT_TRUE(AllZero(block, rounded));
    std::memset(guest::HostAddress(block), 0xAB, rounded);
    XPhysicalFree(block);
    EXPECT_EQ(XPhysicalSize(block), 0u);
    XPhysicalFree(block);  // a second free is refused and changes nothing
    const u32 again = XPhysicalAlloc(size, 0xFFFFFFFF, 0, kLargePagesReadWrite);
    EXPECT_EQ(again, block) << "the freed range is the first that fits";
    EXPECT_TRUE(AllZero(again, rounded));
    XPhysicalFree(again);
  }
}

TEST_F(PhysicalMemoryTest, MaxAddressBoundsTheWholeBlock) {
  const u32 first = XPhysicalAlloc(64 * kKiB, 0xFFFFFFFF, 0, kLargePagesReadWrite);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(XPhysicalAlloc(64 * kKiB, Physical(first) + 64 * kKiB, 0, kLargePagesReadWrite), 0u)
      << "the only block below that address is in use";
  EXPECT_NE(XPhysicalAlloc(64 * kKiB, Physical(first) + 128 * kKiB, 0, kLargePagesReadWrite), 0u);
}

TEST_F(PhysicalMemoryTest, MemoryResetForgetsEveryBlock) {
  const u32 all = XPhysicalAlloc(512 * kMiB, 0xFFFFFFFF, 0, kLargePagesReadWrite);
  ASSERT_NE(all, 0u);
  EXPECT_EQ(XPhysicalAlloc(64 * kKiB, 0xFFFFFFFF, 0, kLargePagesReadWrite), 0u);
  guest::ResetMemory();
  EXPECT_EQ(XPhysicalSize(all), 0u);
  EXPECT_EQ(XPhysicalAlloc(512 * kMiB, 0xFFFFFFFF, 0, kLargePagesReadWrite), all);
}

}  // namespace
}  // namespace console::sysapi
