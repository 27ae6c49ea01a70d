#include "runtime/kernel/virtual_memory.h"

#include <gtest/gtest.h>

#include "runtime/kernel/status.h"

#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/console_memory_fixture.h"

namespace zix::kernel {
namespace {

// The in/out words live in the image range, away from the virtual range under test.
constexpr u32 kBaseWord = 0x82500000;
constexpr u32 kSizeWord = 0x82500004;

class VirtualMemoryTest : public testing_support::ConsoleMemoryTest {
 protected:
  u32 Allocate(u32 base, u32 size, u32 type) {
    guest::Store32(kBaseWord, base);
    guest::Store32(kSizeWord, size);
    return NtAllocateVirtualMemory(kBaseWord, kSizeWord, type, 4, 0);
  }
  u32 Free(u32 base, u32 size, u32 type) {
    guest::Store32(kBaseWord, base);
    guest::Store32(kSizeWord, size);
    return NtFreeVirtualMemory(kBaseWord, kSizeWord, type, 0);
  }
  static u32 OutBase() { return guest::Load32(kBaseWord); }
  static u32 OutSize() { return guest::Load32(kSizeWord); }
};

TEST_F(VirtualMemoryTest, NewRegionsArePageRoundedAlignedAndZeroed) {
  ASSERT_EQ(Allocate(0, 10'000, kMemReserve | kMemCommit), 0u);
  const u32 small = OutBase();
  EXPECT_GE(small, guest::map::kVirtualBase);
  EXPECT_LT(small, guest::map::kVirtualEnd);
  EXPECT_EQ(small % 0x10000, 0u);
  EXPECT_EQ(OutSize(), 0x3000u);
  guest::Store32(small, 0xDEADBEEF);

  ASSERT_EQ(Allocate(0, 10'000, kMemCommit | kMemLargePages), 0u);
  const u32 large = OutBase();
  EXPECT_EQ(OutSize(), 0x10000u);
  EXPECT_NE(large, small);
  EXPECT_EQ(guest::Load32(large), 0u);
  EXPECT_EQ(guest::Load32(small), 0xDEADBEEFu) << "the first region is untouched";

  EXPECT_EQ(Allocate(0, 0x7000'0000, kMemReserve), kStatusNoMemory);
}

TEST_F(VirtualMemoryTest, ReserveAtAnAddressCommitAndDecommit) {
  ASSERT_EQ(Allocate(0x4000'0123, 0x1F000, kMemReserve | kMemCommit), 0u);
  EXPECT_EQ(OutBase(), 0x4000'0000u) << "a reservation starts on a 64 KiB boundary";
  EXPECT_EQ(OutSize(), 0x20000u);
  EXPECT_EQ(Allocate(0x4001'0000, 0x10000, kMemReserve), kStatusConflictingAddresses);
  EXPECT_EQ(Allocate(0x3FFF'0000, 0x20000, kMemReserve), kStatusConflictingAddresses);

  guest::Store32(0x4000'0000, 0x11111111);
  guest::Store32(0x4000'1000, 0x22222222);
  guest::Store32(0x4000'2000, 0x33333333);
  ASSERT_EQ(Allocate(0x4000'1010, 0x10, kMemCommit), 0u);
  EXPECT_EQ(OutBase(), 0x4000'1000u);
  EXPECT_EQ(OutSize(), 0x1000u);
  EXPECT_EQ(guest::Load32(0x4000'1000), 0x22222222u) << "committing keeps what the pages hold";
  EXPECT_EQ(Allocate(0x4001'F000, 0x2000, kMemCommit), kStatusMemoryNotAllocated) << "runs past the region";
  EXPECT_EQ(Allocate(0x5000'0000, 0x1000, kMemCommit), kStatusMemoryNotAllocated);

  ASSERT_EQ(Free(0x4000'1004, 0x10, kMemDecommit), 0u);
  EXPECT_EQ(OutBase(), 0x4000'1000u);
  EXPECT_EQ(OutSize(), 0x1000u);
  EXPECT_EQ(guest::Load32(0x4000'0000), 0x11111111u);
  EXPECT_EQ(guest::Load32(0x4000'1000), 0u);
  EXPECT_EQ(guest::Load32(0x4000'2000), 0x33333333u);
  ASSERT_EQ(Free(0x4000'2000, 0, kMemDecommit), 0u);
  EXPECT_EQ(OutSize(), 0x1E000u) << "size 0 decommits to the region's end";
  EXPECT_EQ(guest::Load32(0x4000'2000), 0u);
}

TEST_F(VirtualMemoryTest, ReleaseFreesWholeRegionsOnly) {
  ASSERT_EQ(Allocate(0x4000'0000, 0x20000, kMemReserve), 0u);
  guest::Store32(0x4000'0000, 0x12345678);
  EXPECT_EQ(Free(0x4000'1000, 0, kMemRelease), kStatusFreeVmNotAtBase);
  EXPECT_EQ(Free(0x4000'0000, 0x1000, kMemRelease), kStatusInvalidParameter) << "part of a region";
  ASSERT_EQ(Free(0x4000'0000, 0, kMemRelease), 0u);
  EXPECT_EQ(OutBase(), 0x4000'0000u);
  EXPECT_EQ(OutSize(), 0x20000u);
  EXPECT_EQ(Free(0x4000'0000, 0, kMemRelease), kStatusMemoryNotAllocated);
  EXPECT_EQ(Free(0x4000'0000, 0x1000, kMemDecommit), kStatusMemoryNotAllocated);

  ASSERT_EQ(Allocate(0x4000'0000, 0x20000, kMemReserve), 0u) << "the released range is free again";
  EXPECT_EQ(guest::Load32(0x4000'0000), 0u);
}

TEST_F(VirtualMemoryTest, MalformedCallsAreRefused) {
  EXPECT_EQ(Allocate(0, 0x1000, 0), kStatusInvalidParameter) << "neither reserve nor commit";
  EXPECT_EQ(Allocate(0, 0, kMemCommit), kStatusInvalidParameter);
  EXPECT_EQ(Allocate(0x9000'0000, 0x1000, kMemReserve), kStatusInvalidParameter) << "outside the virtual range";
  EXPECT_EQ(Allocate(0x5FFF'F000, 0x2000, kMemReserve), kStatusInvalidParameter) << "runs out of the virtual range";
  EXPECT_EQ(NtAllocateVirtualMemory(0, kSizeWord, kMemCommit, 4, 0), kStatusInvalidParameter);
  EXPECT_EQ(NtAllocateVirtualMemory(kBaseWord, 0xFFFFFFFE, kMemCommit, 4, 0), kStatusInvalidParameter);
  EXPECT_EQ(Free(0x4000'0000, 0, kMemRelease | kMemDecommit), kStatusInvalidParameter);
  EXPECT_EQ(NtFreeVirtualMemory(kBaseWord, 0, kMemRelease, 0), kStatusInvalidParameter);
}

TEST_F(VirtualMemoryTest, MemoryResetForgetsEveryRegion) {
  ASSERT_EQ(Allocate(0x4000'0000, 0x10000, kMemReserve), 0u);
  guest::ResetMemory();
  EXPECT_EQ(Allocate(0x4000'0000, 0x10000, kMemReserve), 0u);
}

}  // namespace
}  // namespace zix::kernel
