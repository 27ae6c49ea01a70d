#include "console/sysapi/memory_defaults.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/crt/heap.h"
#include "console/sysapi/file_cache_size.h"
#include "console/sysapi/physical_memory.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace console::sysapi {
namespace {

using MemoryDefaultsTest = testing_support::ConsoleMemoryTest;

constexpr u32 Attributes(u32 id, u32 alignment_code, u32 protection, bool zero, bool physical) {
  return (physical ? kXMemPhysicalBit : 0) | (zero ? kXMemZeroBit : 0) | (protection << 28) | (alignment_code << 24) |
         (id << 16);
}

TEST_F(MemoryDefaultsTest, AlignmentCodesAndFieldsOfTheAttributeWord) {
  struct Case {
    u32 code, heap, physical;
  };
  for (const Case& c : {Case{0, 16, 4096}, Case{1, 4, 4096}, Case{2, 8, 4}, Case{3, 16, 8}, Case{4, 16, 16},
                        Case{12, 16, 4096}, Case{15, 16, 32768}}) {
    const u32 attributes = Attributes(0, c.code, 0, false, true);
    EXPECT_EQ(XMemHeapAlignment(attributes), c.heap) << c.code;
    EXPECT_EQ(XMemPhysicalAlignmentOf(attributes), c.physical) << c.code;
  }
  const u32 word = Attributes(151, 7, 2, true, true) | 0xFFFF;
  EXPECT_EQ(XMemAllocatorId(word), 151u);
  EXPECT_EQ(XMemAlignmentCode(word), 7u);
  EXPECT_EQ(XMemProtectionCode(word), 2u);
}

TEST_F(MemoryDefaultsTest, HeapRequestsComeFromVirtualMemoryAndKnowTheirSize) {
  const u32 a = XMemAllocDefault(100, Attributes(3, 0, 0, true, false));
  const u32 b = XMemAllocDefault(70000, Attributes(3, 0, 0, false, false));
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_LT(a, guest::map::kVirtualEnd);
  EXPECT_EQ(a % 16, 0u);
  EXPECT_EQ(XMemSizeDefault(a, 0), 100u);
  EXPECT_EQ(XMemSizeDefault(b, 0), 70000u);
  const u8* p = guest::HostAddress(b);
  for (u32 i = 0; i < 70000; ++i) ASSERT_EQ(p[i], 0) << i;
  std::memset(guest::HostAddress(b), 0xAB, 70000);
  XMemFreeDefault(b, 0);
  EXPECT_EQ(XMemSizeDefault(b, 0), 0u);
  // The region is reused and reads as zeros again.
  const u32 c = XMemAllocDefault(70000, 0);
  EXPECT_EQ(c, b);
  EXPECT_EQ(guest::Load8(c + 69999), 0);
  XMemFreeDefault(a, 0);
  XMemFreeDefault(c, 0);
  XMemFreeDefault(0, 0);
  EXPECT_EQ(XMemAllocDefault(0, 0), 0u);
}

TEST_F(MemoryDefaultsTest, PhysicalRequestsAreAlignedAndSizedByThePlatform) {
  const u32 block = XMemAllocDefault(5000, Attributes(0, 15, 0, true, true));
  ASSERT_NE(block, 0u);
  EXPECT_GE(block, guest::map::kPhysicalViewBase);
  EXPECT_EQ((block & guest::map::kPhysicalMask) % 32768, 0u);
  EXPECT_EQ(XMemSizeDefault(block, kXMemPhysicalBit), 8192u);
  XMemFreeDefault(block, kXMemPhysicalBit);
  EXPECT_EQ(XPhysicalSize(block), 0u);
}

TEST_F(MemoryDefaultsTest, FreeingWhatTheDefaultsDidNotGiveIsLoggedAndHarmless) {
  testing_support::LogCapture log;
  const u32 a = XMemAllocDefault(64, 0);
  XMemFreeDefault(a + 16, 0);
  XMemFreeDefault(0x8200'0000, 0);
  EXPECT_EQ(log.Messages("sysapi").size(), 2u);
  EXPECT_EQ(XMemSizeDefault(a, 0), 64u);
  XMemFreeDefault(a, 0);
  XMemFreeDefault(a, 0);  // twice: the second is refused
  EXPECT_EQ(log.Messages("sysapi").size(), 3u);
}

TEST_F(MemoryDefaultsTest, WithoutTitleHooksTheLibrariesGetTheDefaults) {
  const u32 block = LibraryAlloc(100, Attributes(130, 0, 0, false, false));
  EXPECT_EQ(VirtualBlockSize(block), 100u);
  EXPECT_EQ(LibrarySize(block, 0), 100u);
  LibraryFree(block, 0);
  EXPECT_EQ(VirtualBlockSize(block), 0u);
  const u32 physical = LibraryAlloc(100, Attributes(130, 0, 0, false, true));
  EXPECT_EQ(LibrarySize(physical, kXMemPhysicalBit), 4096u);
  LibraryFree(physical, kXMemPhysicalBit);
  EXPECT_EQ(XPhysicalSize(physical), 0u);
}

TEST_F(MemoryDefaultsTest, XMemSetFillsWithTheLowByte) {
  const u32 block = XMemAllocDefault(64, 0);
  XMemSet(block + 8, 0x1C7, 16);
  EXPECT_EQ(guest::Load8(block + 7), 0);
  EXPECT_EQ(guest::Load8(block + 8), 0xC7);
  EXPECT_EQ(guest::Load8(block + 23), 0xC7);
  EXPECT_EQ(guest::Load8(block + 24), 0);
  XMemFreeDefault(block, 0);
}

TEST_F(MemoryDefaultsTest, FileCacheSizeIsCountedInWholeElements) {
  struct Case {
    u32 bytes, elements;
  };
  EXPECT_EQ(FileCacheElementCount(), 0u);
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{4096, 1}, Case{4097, 2}, Case{0x400000, 1024},
                        Case{0xFFFF'FFFF, 0x100000}}) {
    EXPECT_EQ(XSetFileCacheSize(c.bytes), 1u);
    EXPECT_EQ(FileCacheElementCount(), c.elements) << c.bytes;
  }
}

TEST_F(MemoryDefaultsTest, TheCRuntimeHeapGivesZeroedBlocksAndTakesThemBack) {
  const u32 a = console::crt::malloc(40);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(guest::Load32(a + 36), 0u);
  EXPECT_EQ(VirtualBlockSize(a), 40u);
  console::crt::free(a);
  EXPECT_EQ(VirtualBlockSize(a), 0u);
  console::crt::free(0);
  EXPECT_EQ(console::crt::malloc(0), 0u);
}

}  // namespace
}  // namespace console::sysapi
