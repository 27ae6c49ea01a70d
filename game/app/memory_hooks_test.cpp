#include "game/app/memory_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/sysapi/memory_defaults.h"
#include "console/sysapi/file_cache_size.h"
#include "console/sysapi/physical_memory.h"
#include "console/sysapi/threads.h"
#include "game/app/memory_test_support.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using memory_testing::Attributes;
using memory_testing::GameMemoryTest;
using memory_testing::HookState;
using memory_testing::kKiB;
using memory_testing::kMiB;
using memory_testing::Physical;
using memory_testing::PoolRecord;

constexpr u32 kLargePages = 0x2000'0004;

u32 PhysicalOf(u32 address) { return address & guest::map::kPhysicalMask; }

bool InHeap(u32 block, u32 heap) {
  const HeapRecord& record = (*HeapRecords)[heap];
  return block >= record.base && block < record.end;
}

bool InPool(u32 block, u32 pool) {
  return PhysicalOf(block) >= PoolRecord(pool).start && PhysicalOf(block) < PoolRecord(pool).end;
}

// A 48-word size table in console memory.
u32 WriteSizes(guest::StackFrame& frame, const std::map<u32, s32>& sizes) {
  const u32 table = frame.Alloc(48 * 4);
  for (const auto& [index, kib] : sizes) guest::Store32(table + 4 * index, static_cast<u32>(kib));
  return table;
}

using MemoryHooksTest = GameMemoryTest;
class MemorySetUpTest : public testing_support::KernelTest {};

TEST_F(MemoryHooksTest, RoutesAfterTheGameMemoryIsConfigured) {
  struct Expected {
    s32 heap, pool;
  };
  const std::map<u32, Expected> routed = {{130, {6, 5}}, {132, {6, 5}}, {151, {6, 5}}, {136, {7, 7}},
                                          {137, {7, 7}}, {138, {5, 5}}, {128, {3, -1}}, {135, {3, -1}},
                                          {147, {3, -1}}, {129, {4, -1}}};
  for (u32 id = 0; id < kXMemRouteSlots; ++id) {
    const auto found = routed.find(id);
    const Expected expected = found == routed.end() ? Expected{-1, -1} : found->second;
    EXPECT_EQ((*XMemRoutes)[id].heap, expected.heap) << id;
    EXPECT_EQ((*XMemRoutes)[id].pool, expected.pool) << id;
  }
  EXPECT_EQ(HookState().ready, 1u);
  EXPECT_EQ(HookState().poolCount, 48u);
  EXPECT_EQ(console::sysapi::FileCacheElementCount(), 1024u);

  // Heap routes land in their heaps whatever the thread's current heap.
  SetThreadHeapIndex(12);
  for (const auto& [id, expected] : routed) {
    const u32 block = XMemAlloc(64, Attributes(id));
    ASSERT_NE(block, 0u) << id;
    EXPECT_TRUE(InHeap(block, static_cast<u32>(expected.heap))) << id;
    EXPECT_EQ(XMemSize(block, Attributes(id)), GetHeapBlockSize(block)) << id;
    EXPECT_GE(XMemSize(block, Attributes(id)), 64u) << id;
    XMemFree(block, Attributes(id));
  }
  const u32 unrouted = XMemAlloc(64, Attributes(200));
  EXPECT_TRUE(InHeap(unrouted, 12));
  XMemFree(unrouted, Attributes(200));
  EXPECT_EQ(GetThreadHeapIndex(), 12u) << "the caller's heap is given back";
}

TEST_F(MemoryHooksTest, BeforeTheHooksAreReadyRequestsGoToThePlatformDefaults) {
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  const u32 heap_block = XMemAlloc(100, Attributes(130));
  ASSERT_NE(heap_block, 0u);
  EXPECT_EQ(console::sysapi::VirtualBlockSize(heap_block), 100u);
  EXPECT_EQ(XMemSize(heap_block, Attributes(130)), 100u);
  const u32 physical = XMemAlloc(100, Physical(130));
  EXPECT_EQ(console::sysapi::XPhysicalSize(physical), 4096u);
  XMemFree(physical, Physical(130));
  EXPECT_EQ(console::sysapi::XPhysicalSize(physical), 0u);

  // Once the hooks are ready, the early block still goes back to the defaults, not to a heap.
  RegisterMemoryCategories();
  const u32 free_before = [] {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(6, statistics);
    return u32{guest::View<HeapStatistics>(statistics)->notAllocatedBytes};
  }();
  EXPECT_EQ(XMemSize(heap_block, Attributes(130)), 100u);
  XMemFree(heap_block, Attributes(130));
  EXPECT_EQ(console::sysapi::VirtualBlockSize(heap_block), 0u);
  EXPECT_EQ(heap_testing::CheckHeap(6), "");
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(6, statistics);
  EXPECT_EQ(guest::View<HeapStatistics>(statistics)->notAllocatedBytes, free_before);
  const u32 early_physical = console::sysapi::XMemAllocDefault(8192, Physical(0));
  ASSERT_FALSE(InPool(early_physical, 47));
  XMemFree(early_physical, Physical(0));
  EXPECT_EQ(console::sysapi::XPhysicalSize(early_physical), 0u);
}

TEST_F(MemoryHooksTest, AlignmentOfHeapAndPhysicalRequests) {
  struct Case {
    u32 code, physical_alignment;
  };
  for (const Case& c : {Case{0, 4096}, Case{1, 4096}, Case{13, 8192}, Case{15, 32768}}) {
    // A page-sized block first, so that only the asked alignment puts the next one on its boundary.
    const u32 filler = XMemAlloc(4096, Physical(136));
    const u32 block = XMemAlloc(4096, Physical(136, c.code));
    ASSERT_NE(block, 0u) << c.code;
    EXPECT_EQ(PhysicalOf(block) % c.physical_alignment, 0u) << c.code;
    EXPECT_TRUE(InPool(block, 7));
    XMemFree(block, Physical(136));
    XMemFree(filler, Physical(136));
  }
  for (u32 code : {0u, 1u, 2u, 3u, 4u}) {
    const u32 block = XMemAlloc(24, Attributes(128, code));
    ASSERT_NE(block, 0u);
    EXPECT_EQ(block % console::sysapi::XMemHeapAlignment(Attributes(128, code)), 0u);
    XMemFree(block, Attributes(128, code));
  }
  EXPECT_EQ(XMemPhysicalAlignment(Physical(0, 3)), 8u);
}

TEST_F(MemoryHooksTest, TheTopDownLibraryTakesTheTopOfItsHeapAndTheCallerKeepsItsDirection) {
  for (u32 direction : {kAllocateBottomUp, kAllocateTopDown}) {
    SetThreadAllocationDirection(direction);
    const u32 low = XMemAlloc(256, Attributes(130));
    const u32 high = XMemAlloc(256, Attributes(151));
    ASSERT_NE(high, 0u);
    EXPECT_EQ(GetThreadAllocationDirection(), direction);
    EXPECT_TRUE(InHeap(high, 6));
    EXPECT_GT(high, (*HeapRecords)[6].end - 4096) << "from the top of heap 6";
    if (direction == kAllocateBottomUp) {
      EXPECT_LT(low, (*HeapRecords)[6].base + 4096);
    }
    XMemFree(high, Attributes(151));
    XMemFree(low, Attributes(130));
  }
}

TEST_F(MemoryHooksTest, AnUnroutedPhysicalRequestTakesThePoolOfTheThreadsHeap) {
  SetThreadHeapIndex(9);
  const u32 block = XMemAlloc(10000, Physical(128));
  ASSERT_NE(block, 0u);
  EXPECT_TRUE(InPool(block, 9));
  EXPECT_EQ(XMemSize(block, Physical(128)), 12288u);
  EXPECT_EQ(XMemFindPoolOfAddress(block), 9u);
  XMemFree(block, Physical(128));
  EXPECT_EQ(console::sysapi::XPhysicalSize(block), 0u);
  EXPECT_EQ(XMemFindPoolOfAddress(0x8200'0000), 0u);
}

TEST_F(MemoryHooksTest, ZeroInitialisedBlocksAreCleared) {
  for (u32 protection : {0u, 1u}) {
    const u32 dirty = XMemAlloc(5000, Physical(130, 0, protection));
    ASSERT_NE(dirty, 0u);
    std::memset(guest::HostAddress(dirty), 0xCD, console::sysapi::XPhysicalSize(dirty));
    XMemFree(dirty, Physical(130));
    const u32 block = XMemAlloc(5000, Physical(130, 0, protection, true));
    ASSERT_EQ(block, dirty);
    const u32 size = console::sysapi::XPhysicalSize(block);
    EXPECT_EQ(size, 8192u);
    const u8* p = guest::HostAddress(block);
    for (u32 i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << i;
    XMemFree(block, Physical(130));
  }
  const u32 dirty = XMemAlloc(300, Attributes(128));
  std::memset(guest::HostAddress(dirty), 0xCD, 300);
  XMemFree(dirty, Attributes(128));
  const u32 block = XMemAlloc(300, Attributes(128, 0, 0, true));
  ASSERT_EQ(block, dirty);
  for (u32 i = 0; i < 300; ++i) ASSERT_EQ(guest::Load8(block + i), 0) << i;
  XMemFree(block, Attributes(128));
}

TEST_F(MemorySetUpTest, RoutesOutOfRangeAndForId255AreIgnored) {
  testing_support::LogCapture log;
  guest::StackFrame frame;
  const u32 config = frame.Alloc(sizeof(XMemConfig));
  *guest::View<XMemConfig>(config) = XMemConfig{};
  guest::View<XMemConfig>(config)->poolCount = 48;
  guest::View<XMemConfig>(config)->windowBytes = 256 * kMiB;
  guest::View<XMemConfig>(config)->gameBlockBytes = 16 * kMiB;
  const u32 records = frame.Alloc(3 * sizeof(XMemRouteRecord));
  guest::View<XMemRouteRecord>(records)[0] = XMemRouteRecord{255, 3, 3};
  guest::View<XMemRouteRecord>(records)[1] = XMemRouteRecord{300, 3, 3};
  guest::View<XMemRouteRecord>(records)[2] = XMemRouteRecord{20, 64, 3};
  const u32 block = frame.Alloc(sizeof(XMemGameBlock));
  EXPECT_EQ(XMemInitialize(config, block, records, 3), 1u);
  EXPECT_EQ(log.Messages("app").size(), 3u);
  EXPECT_EQ((*XMemRoutes)[255].heap, -1);
  EXPECT_EQ((*XMemRoutes)[255].pool, -1);
  EXPECT_EQ((*XMemRoutes)[20].heap, -1);
  EXPECT_EQ(guest::View<XMemGameBlock>(block)->size, 16 * kMiB);
}

TEST_F(MemoryHooksTest, AnId255RequestIsServedFromTheThreadsHeap) {
  SetThreadHeapIndex(10);
  const u32 block = XMemAlloc(64, Attributes(255));
  EXPECT_TRUE(InHeap(block, 10));
  XMemFree(block, Attributes(255));
  SetThreadHeapIndex(8);
  const u32 physical = XMemAlloc(64, Physical(255));
  EXPECT_TRUE(InPool(physical, 8));
  XMemFree(physical, Physical(255));
}

TEST_F(MemoryHooksTest, TheWindowAndTheGameBlockLieWhereTheyBelong) {
  const XMemState& state = HookState();
  EXPECT_EQ(state.windowStart, 0x0FC0'0000u);
  EXPECT_EQ(state.windowEnd, 0x1FC0'0000u);
  EXPECT_EQ(state.windowSize, 256 * kMiB);
  EXPECT_EQ(PhysicalOf(state.gameBlock), 0x0280'0000u);
  EXPECT_EQ(state.gameBlockSize, 222'298'112u);
  EXPECT_EQ(state.gameBlockSize, 0x0FC0'0000u - 0x0280'0000u);
  // The placeholder was given back: the window is free for the pools.
  EXPECT_EQ(PoolRecord(0).start, 0x0FC0'0000u);
  EXPECT_EQ(PoolRecord(47).end, 0x1FC0'0000u);
}

// Set-up words as the game passes them, at `config`.
void WriteGameConfig(u32 config) {
  XMemConfig& words = *guest::View<XMemConfig>(config);
  words = XMemConfig{};
  words.fileCacheBytes = 4 * kMiB;
  words.poolCount = 48;
  words.windowBytes = 256 * kMiB;
  words.gameBlockBytes = 222'298'112;
}

TEST_F(MemorySetUpTest, TheGameBlockShrinksBy64KiBPerRefusal) {
  for (u32 taken : {1u, 3u}) {
    guest::ResetMemory();
    testing_support::PrepareConsoleImage();
    const u32 top = console::sysapi::XPhysicalAllocEx(taken * 64 * kKiB, 0x0FC0'0000 - taken * 64 * kKiB, 0x0FC0'0000,
                                                      64 * kKiB, kLargePages);
    ASSERT_NE(top, 0u);
    guest::StackFrame frame;
    const u32 config = frame.Alloc(sizeof(XMemConfig));
    WriteGameConfig(config);
    const u32 block = frame.Alloc(sizeof(XMemGameBlock));
    EXPECT_EQ(XMemInitialize(config, block, 0, 0), 1u);
    const XMemGameBlock& result = *guest::View<XMemGameBlock>(block);
    EXPECT_EQ(PhysicalOf(result.base), 0x0280'0000u);
    EXPECT_EQ(result.size, 222'298'112u - taken * 64 * kKiB);
    EXPECT_EQ(result.zero0, 0u);
    EXPECT_EQ(result.zero1, 0u);
  }
}

using MemorySetUpDeathTest = MemorySetUpTest;

TEST_F(MemorySetUpDeathTest, NoRoomForTheWindowOrTheGameBlockStops) {
  guest::StackFrame frame;
  const u32 config = frame.Alloc(sizeof(XMemConfig));
  WriteGameConfig(config);
  const u32 block = frame.Alloc(sizeof(XMemGameBlock));
  EXPECT_DEATH(
      {
        console::sysapi::XPhysicalAllocEx(64 * kKiB, 0x1000'0000, 0x1001'0000, 64 * kKiB, kLargePages);
        XMemInitialize(config, block, 0, 0);
      },
      "the pool window \\[0FC00000, 1FC00000\\) is not free");
  EXPECT_DEATH(
      {
        console::sysapi::XPhysicalAllocEx(0x0FC0'0000 - 0x0280'0000, 0x0280'0000, 0x0FC0'0000, 64 * kKiB, kLargePages);
        XMemInitialize(config, block, 0, 0);
      },
      "not even 64 KiB of the game block fits");
}

TEST_F(MemoryHooksTest, ANegativeSizeGivesThePoolTheRestAndEndsThePartition) {
  guest::StackFrame frame;
  std::map<u32, s32> sizes;
  for (u32 i = 0; i < 10; ++i) sizes[i] = 1024;
  sizes[10] = -1;
  for (u32 i = 11; i < 48; ++i) sizes[i] = 1024;
  ASSERT_EQ(XMemPartitionPools(WriteSizes(frame, sizes)), 1u);
  for (u32 i = 0; i < 10; ++i) {
    EXPECT_EQ(PoolRecord(i).enabled, 1u);
    EXPECT_EQ(PoolRecord(i).start, 0x0FC0'0000u + i * kMiB);
    EXPECT_EQ(PoolRecord(i).end, 0x0FC0'0000u + (i + 1) * kMiB);
  }
  EXPECT_EQ(PoolRecord(10).start, 0x0FC0'0000u + 10 * kMiB);
  EXPECT_EQ(PoolRecord(10).end, 0x1FC0'0000u);
  for (u32 i = 11; i < 48; ++i) {
    EXPECT_EQ(PoolRecord(i).enabled, 0u) << i;
    EXPECT_EQ(PoolRecord(i).end, 0u) << i;
  }
}

TEST_F(MemoryHooksTest, RepartitionStartsAtTheNearestEnabledPoolBelow) {
  // The game's own tables leave pools 43 to 46 without a range until the game proper begins.
  ASSERT_EQ(PoolRecord(45).enabled, 0u);
  ASSERT_EQ(PoolRecord(46).enabled, 0u);
  const u32 end_of_42 = PoolRecord(42).end;
  guest::StackFrame frame;
  const u32 sizes = frame.Alloc(8);
  guest::Store32(sizes, 4096);
  guest::Store32(sizes + 4, 0xFFFF'FFFF);
  ASSERT_EQ(XMemRepartitionPools(sizes, 46), 1u);
  EXPECT_EQ(PoolRecord(46).start, end_of_42);
  EXPECT_EQ(PoolRecord(46).end, end_of_42 + 4 * kMiB);
  EXPECT_EQ(PoolRecord(47).start, end_of_42 + 4 * kMiB);
  EXPECT_EQ(PoolRecord(47).end, 0x1FC0'0000u);
  EXPECT_EQ(PoolRecord(45).enabled, 0u);

  // Without any enabled pool below, the pools begin where the window does.
  ASSERT_EQ(XMemPartitionPools(WriteSizes(frame, {{20, -1}})), 1u);
  ASSERT_EQ(XMemRepartitionPools(sizes, 5), 1u);
  EXPECT_EQ(PoolRecord(5).start, 0x0FC0'0000u);
  EXPECT_EQ(PoolRecord(5).end, 0x0FC0'0000u + 4 * kMiB);
  EXPECT_EQ(PoolRecord(6).end, 0x1FC0'0000u);
  EXPECT_EQ(PoolRecord(20).enabled, 0u);
}

TEST_F(MemoryHooksTest, PoolTablesThatPassTheWindowAreRefusedUnchanged) {
  testing_support::LogCapture log;
  const std::vector<XMemPool> before(*XMemPools, *XMemPools + 48);
  guest::StackFrame frame;
  EXPECT_EQ(XMemPartitionPools(WriteSizes(frame, {{0, 200 * 1024}, {1, 56 * 1024 + 1}})), 0u);
  const u32 sizes = frame.Alloc(8);
  guest::Store32(sizes, 100 * 1024);
  guest::Store32(sizes + 4, 0xFFFF'FFFF);
  EXPECT_EQ(XMemRepartitionPools(sizes, 46), 0u);
  EXPECT_EQ(XMemRepartitionPools(sizes, 48), 0u);
  for (u32 i = 0; i < 48; ++i) {
    EXPECT_EQ(PoolRecord(i).start, before[i].start) << i;
    EXPECT_EQ(PoolRecord(i).end, before[i].end) << i;
    EXPECT_EQ(PoolRecord(i).enabled, before[i].enabled) << i;
  }
  EXPECT_EQ(log.Messages("app").size(), 3u);
  // Exactly up to the window's end is accepted.
  EXPECT_EQ(XMemPartitionPools(WriteSizes(frame, {{0, 200 * 1024}, {1, 56 * 1024}})), 1u);
  EXPECT_EQ(PoolRecord(1).end, 0x1FC0'0000u);
}

TEST_F(MemoryHooksTest, LargestFreeBlockIsMeasuredIn64KiBSteps) {
  struct Case {
    u32 taken_kib;  // from the start of 4 MiB pool 1
    u32 expected;
  };
  ASSERT_EQ(PoolRecord(1).end - PoolRecord(1).start, 4 * kMiB);
  for (const Case& c : {Case{1024, 3 * kMiB}, Case{3072, kMiB}, Case{2944, kMiB + 128 * kKiB}, Case{3904, 192 * kKiB},
                        Case{0, 4 * kMiB}, Case{4032, 64 * kKiB}}) {
    const u32 start = PoolRecord(1).start;
    u32 taken = 0;
    if (c.taken_kib != 0) {
      taken = console::sysapi::XPhysicalAllocEx(c.taken_kib * kKiB, start, start + c.taken_kib * kKiB, 64 * kKiB,
                                                kLargePages);
      ASSERT_NE(taken, 0u) << c.taken_kib;
    }
    guest::StackFrame frame;
    const u32 result = frame.Alloc(4);
    XMemMeasurePoolLargestFree(1, result);
    EXPECT_EQ(guest::Load32(result), c.expected) << c.taken_kib;
    if (taken != 0) console::sysapi::XPhysicalFree(taken);
  }
}

TEST_F(MemoryHooksTest, TheWholeMemoryMeasuresAtMost481MiB) {
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  guest::StackFrame frame;
  const u32 result = frame.Alloc(4);
  XMemMeasureLargestFree(kLargePages, result);
  EXPECT_EQ(guest::Load32(result), 481 * kMiB);
  const u32 taken = console::sysapi::XPhysicalAllocEx(200 * kMiB, 0, 200 * kMiB, 64 * kKiB, kLargePages);
  const u32 tail = console::sysapi::XPhysicalAllocEx(64 * kKiB, 512 * kMiB - 64 * kKiB, 512 * kMiB, 0, kLargePages);
  ASSERT_NE(taken, 0u);
  ASSERT_NE(tail, 0u);
  XMemMeasureLargestFree(kLargePages, result);
  EXPECT_EQ(guest::Load32(result), 312 * kMiB - 64 * kKiB);
  XMemMeasureLargestFreeInRange(0, 0x0100'0000, kLargePages, result);
  EXPECT_EQ(guest::Load32(result), 0u);
}

TEST_F(MemoryHooksTest, TheConfigWordIsKept) {
  EXPECT_EQ(XMemGetConfigWord(), 0u);
  XMemSetConfigWord(7);
  EXPECT_EQ(XMemGetConfigWord(), 7u);
}

TEST_F(MemoryHooksTest, TheLibrariesReachTheTitlesHooks) {
  SetThreadHeapIndex(11);
  const u32 block = console::sysapi::LibraryAlloc(48, Attributes(136));
  EXPECT_TRUE(InHeap(block, 7));
  EXPECT_EQ(console::sysapi::LibrarySize(block, Attributes(136)), GetHeapBlockSize(block));
  console::sysapi::LibraryFree(block, Attributes(136));
  const u32 physical = console::sysapi::LibraryAlloc(48, Physical(0));
  EXPECT_TRUE(InPool(physical, 11));
  console::sysapi::LibraryFree(physical, Physical(0));
  EXPECT_EQ(console::sysapi::XPhysicalSize(physical), 0u);
}

// Four threads allocate and free through different routes, two of them in pools 46 and 47, while
// a fifth repartitions those two pools back and forth. Every live block is checked against every
// other; at the end every block is back and the heaps are whole.
TEST_F(MemoryHooksTest, ConcurrentHookCallsAndRepartitionNeverLoseOrOverlapBlocks) {
  struct Worker {
    u32 heap;          // the thread's own current heap (its pool when the route has none)
    u32 physical_id;
    u32 heap_id;
  };
  const Worker workers[4] = {{46, 0, 128}, {47, 255, 130}, {12, 136, 151}, {47, 138, 137}};
  std::mutex live_mutex;
  std::map<u32, u32> live;  // start -> end, physical and heap blocks alike (they never share addresses)
  std::atomic<bool> overlap{false};
  std::atomic<int> done{0};

  auto insert = [&](u32 start, u32 size) {
    std::lock_guard lock(live_mutex);
    auto next = live.lower_bound(start);
    if (next != live.end() && next->first < start + size) overlap = true;
    if (next != live.begin() && std::prev(next)->second > start) overlap = true;
    live[start] = start + size;
  };
  auto erase = [&](u32 start) {
    std::lock_guard lock(live_mutex);
    live.erase(start);
  };

  std::vector<std::thread> threads;
  for (const Worker& worker : workers) {
    threads.emplace_back([&, worker] {
      ASSERT_EQ(RegisterAllocationThread(console::sysapi::GetCurrentThreadId()), 1u);
      SetThreadHeapIndex(worker.heap);
      std::vector<std::pair<u32, u32>> mine;  // block, attributes
      for (u32 i = 0; i < 1500; ++i) {
        const bool physical = i % 2 == 0;
        const u32 attributes = physical ? Physical(worker.physical_id) : Attributes(worker.heap_id);
        const u32 size = physical ? 4096 + (i % 7) * 4096 : 32 + (i % 13) * 48;
        const u32 block = XMemAlloc(size, attributes);
        if (block != 0) {
          insert(block, physical ? console::sysapi::XPhysicalSize(block) : size);
          mine.emplace_back(block, attributes);
        }
        if (mine.size() > 24 || (i % 3 == 0 && !mine.empty())) {
          const auto [old, old_attributes] = mine.front();
          mine.erase(mine.begin());
          erase(old);
          XMemFree(old, old_attributes);
        }
      }
      for (const auto& [block, attributes] : mine) {
        erase(block);
        XMemFree(block, attributes);
      }
      ++done;
    });
  }
  std::thread repartitioner([&] {
    guest::StackFrame frame;
    const u32 sizes = frame.Alloc(8);
    for (u32 round = 0; done.load() < 4; ++round) {
      guest::Store32(sizes, round % 2 == 0 ? 16 * 1024 : 2 * 1024);
      guest::Store32(sizes + 4, 0xFFFF'FFFF);
      EXPECT_EQ(XMemRepartitionPools(sizes, 46), 1u);
      std::this_thread::yield();
    }
  });
  for (std::thread& thread : threads) thread.join();
  repartitioner.join();

  EXPECT_FALSE(overlap.load());
  EXPECT_TRUE(live.empty());
  // Nothing was lost: the whole range of pools 43 to 47 is one free stretch again.
  guest::StackFrame frame;
  const u32 result = frame.Alloc(4);
  XMemMeasureLargestFreeInRange(PoolRecord(42).end, 0x1FC0'0000, kLargePages, result);
  EXPECT_EQ(guest::Load32(result), 0x1FC0'0000 - PoolRecord(42).end);
  for (u32 heap : {3u, 6u, 7u}) EXPECT_EQ(heap_testing::CheckHeap(heap), "") << heap;
}

}  // namespace
}  // namespace game
