#include "game/app/memory_hooks.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "console/crt/memory.h"
#include "console/sysapi/file_cache_size.h"
#include "console/sysapi/memory_defaults.h"
#include "console/sysapi/physical_memory.h"
#include "game/core/allocation_context.h"
#include "game/core/critical_section_guard.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/bug_check.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

namespace game {

GUEST_GLOBAL(XMemRoute[kXMemRouteSlots], XMemRoutes, guest::kDataSegment);
GUEST_GLOBAL(XMemPool[kXMemPoolSlots], XMemPools, guest::kDataSegment);
GUEST_GLOBAL(XMemState, XMemAllocatorState, guest::kDataSegment);

namespace {

using console::sysapi::kXMemPhysicalBit;
using console::sysapi::kXMemZeroBit;
using zix::kernel::RtlEnterCriticalSection;
using zix::kernel::RtlLeaveCriticalSection;

constexpr u32 kKiB = 1024;
constexpr u32 kMiB = 1024 * 1024;
// Not enough memory for the title to run.
constexpr u32 kNotEnoughMemoryStop = 0x7D;

// Page protection by the attribute word's protection code.
struct ProtectTable {
  /*0x00*/ be<u32> values[4];
};
GUEST_CONST(ProtectTable, XMemProtectTable, guest::kDataSegment,
            ProtectTable{{console::sysapi::XMemProtectForCode(0), console::sysapi::XMemProtectForCode(1),
                          console::sysapi::XMemProtectForCode(2), console::sysapi::XMemProtectForCode(3)}});

[[noreturn]] void StopForMemory(const std::string& reason) {
  zix::AppLog().error("Memory set-up: {}", reason);
  zix::kernel::KeBugCheck(kNotEnoughMemoryStop);
}

XMemState& AllocatorState() { return *XMemAllocatorState; }
XMemRoute& Route(u32 id) { return (*XMemRoutes)[id]; }
XMemPool& Pool(u32 index) { return (*XMemPools)[index]; }
u32 RouteLock(u32 id) { return guest::AddressOf(&Route(id).lock); }
u32 PoolLock(u32 index) { return guest::AddressOf(&Pool(index).lock); }
u32 StateLock() { return guest::AddressOf(&AllocatorState().lock); }

u32 Ready() { return __atomic_load_n(reinterpret_cast<const u8*>(&AllocatorState().ready) + 3, __ATOMIC_ACQUIRE); }
void SetReady() { __atomic_store_n(reinterpret_cast<u8*>(&AllocatorState().ready) + 3, u8{1}, __ATOMIC_RELEASE); }

u32 PhysicalOf(u32 address) { return address & guest::map::kPhysicalMask; }

// Whether a block came from the hooks: a physical block inside the window, a heap block inside
// the game block. Anything else was handed out by the defaults before the hooks were ready.
bool IsHookBlock(u32 address, u32 attributes) {
  const XMemState& state = AllocatorState();
  if ((attributes & kXMemPhysicalBit) != 0) {
    if (address < guest::map::kPhysicalViewBase || address >= guest::map::kPhysicalViewEnd) return false;
    const u32 physical = PhysicalOf(address);
    return physical >= state.windowStart && physical < state.windowEnd;
  }
  const u64 base = state.gameBlock;
  return address >= base && address < base + state.gameBlockSize;
}

u32 PoolIndexFor(const XMemRoute& route) {
  const s32 pool = route.pool;
  return pool >= 0 ? static_cast<u32>(pool) : GetThreadHeapIndex();
}

void ClearPool(XMemPool& pool) {
  pool.enabled = 0;
  pool.start = 0;
  pool.end = 0;
}

void ClearAllPoolRecords() {
  for (u32 i = 0; i < kXMemPoolSlots; ++i) ClearPool(Pool(i));
}

void LockAllRoutes() {
  for (u32 id = 0; id < kXMemRouteSlots; ++id) RtlEnterCriticalSection(RouteLock(id));
}
void UnlockAllRoutes() {
  for (u32 id = 0; id < kXMemRouteSlots; ++id) RtlLeaveCriticalSection(RouteLock(id));
}

// Checks a run of pool sizes from pool `first` on, starting at physical address `start`: every
// sized pool must end at or before the window's end. "" when it fits, else the reason.
std::string CheckPoolSizes(u32 sizes, u32 first, u32 start) {
  u64 at = start;
  for (u32 i = first; i < AllocatorState().poolCount; ++i) {
    const s32 kib = static_cast<s32>(guest::Load32(sizes + 4 * (i - first)));
    if (kib < 0) {
      if (at > AllocatorState().windowEnd) return fmt::format("pool {} would start at {:08X}, past the window", i, at);
      return "";
    }
    at += static_cast<u64>(kib) * kKiB;
    if (at > AllocatorState().windowEnd) {
      return fmt::format("pool {} ({} KiB) ends at {:08X}, past the window's end {:08X}", i, kib, at,
                         u32{AllocatorState().windowEnd});
    }
  }
  return "";
}

// Lays out pools `first` and above from `start` (all their locks held, or none in use yet).
void LayOutPools(u32 sizes, u32 first, u32 start) {
  for (u32 i = first; i < AllocatorState().poolCount; ++i) {
    const s32 kib = static_cast<s32>(guest::Load32(sizes + 4 * (i - first)));
    XMemPool& pool = Pool(i);
    if (kib == 0) {
      ClearPool(pool);
    } else if (kib > 0) {
      pool.enabled = 1;
      pool.start = start;
      pool.end = start + static_cast<u32>(kib) * kKiB;
      start = pool.end;
    } else {
      pool.enabled = 1;
      pool.start = start;
      pool.end = AllocatorState().windowEnd;
      return;
    }
  }
}

u32 AllocateFromHeap(const XMemRoute& route, u32 id, u32 size, u32 attributes) {
  const s32 routed = route.heap;
  const u32 heap = routed >= 0 ? static_cast<u32>(routed) : GetThreadHeapIndex();
  if (heap >= *HeapCount) return 0;
  const u32 alignment = console::sysapi::XMemHeapAlignment(attributes);
  // A caller already on the heap needs no switch (and no switch back).
  std::optional<ThreadHeapScope> scope;
  if (heap != GetThreadHeapIndex()) scope.emplace(heap);
  u32 block;
  if (id == 151) {
    // This library's blocks are long-lived: they go to the top of the heap.
    const u32 was_bottom_up = IsThreadAllocationBottomUp();
    SetThreadAllocationDirection(kAllocateTopDown);
    block = AllocateHeapBlockAligned(size, alignment, 0);
    SetThreadAllocationDirection(was_bottom_up != 0 ? kAllocateBottomUp : kAllocateTopDown);
  } else {
    block = AllocateHeapBlockAligned(size, alignment, 0);
  }
  if (block != 0 && (attributes & kXMemZeroBit) != 0) ZeroMemory(block, size);
  return block;
}

u32 AllocatePhysicalInPool(const XMemPool& pool, u32 size, u32 attributes) {
  const u32 alignment = XMemPhysicalAlignment(attributes);
  const u32 protection_code = console::sysapi::XMemProtectionCode(attributes);
  const u32 protect = XMemProtectTable->values[protection_code];
  const u32 start = pool.start;
  const u32 block = console::sysapi::XPhysicalAllocEx(size, start, pool.end, alignment, protect);
  if (block == 0) return 0;
  if (PhysicalOf(block) < start) {
    console::sysapi::XPhysicalFree(block);
    return 0;
  }
  if ((attributes & kXMemZeroBit) != 0) {
    const u32 bytes = console::sysapi::XPhysicalSize(block);
    if (protection_code == 1) {
      console::crt::memset(block, 0, bytes);
    } else {
      console::sysapi::XMemSet(block, 0, bytes);
    }
  }
  return block;
}

// Whether `bytes` of physical memory can be had in [low, high) right now.
bool Fits(u64 bytes, u32 low, u32 high, u32 protect) {
  const u32 block = console::sysapi::XPhysicalAllocEx(static_cast<u32>(bytes), low, high, kXMemRegionAlignment, protect);
  if (block == 0) return false;
  console::sysapi::XPhysicalFree(block);
  return true;
}

u32 MeasureLargest(u32 low, u32 high, u32 protect) {
  constexpr u32 kSteps = 16;
  for (u32 n = 480; n >= 1; --n) {
    const u64 base = static_cast<u64>(n) * kMiB;
    if (Fits(base, low, high, protect)) {
      for (u32 s = kSteps; s >= 1; --s) {
        const u64 extra = static_cast<u64>(s) * kXMemRegionAlignment;
        if (Fits(base + extra, low, high, protect)) return static_cast<u32>(base + extra);
      }
      // n MiB fits and nothing above it does.
      return static_cast<u32>(base);
    }
    if (n == 1) {
      for (u32 s = kSteps; s >= 1; --s) {
        const u64 bytes = static_cast<u64>(s) * kXMemRegionAlignment;
        if (Fits(bytes, low, high, protect)) return static_cast<u32>(bytes);
      }
    }
  }
  return 0;
}

}  // namespace

u32 XMemPhysicalAlignment(u32 attributes) { return console::sysapi::XMemPhysicalAlignmentOf(attributes); }

u32 XMemAlloc(u32 size, u32 attributes) {
  if (Ready() == 0) return console::sysapi::XMemAllocDefault(size, attributes);
  const u32 id = console::sysapi::XMemAllocatorId(attributes);
  const XMemRoute& route = Route(id);
  CriticalSectionGuard route_lock(RouteLock(id));
  if ((attributes & kXMemPhysicalBit) != 0) {
    const u32 pool = PoolIndexFor(route);
    if (pool >= AllocatorState().poolCount) return 0;
    CriticalSectionGuard pool_lock(PoolLock(pool));
    return AllocatePhysicalInPool(Pool(pool), size, attributes);
  }
  return AllocateFromHeap(route, id, size, attributes);
}
GUEST_FUNCTION_AUTO(XMemAlloc);

void XMemFree(u32 address, u32 attributes) {
  if (Ready() == 0) {
    console::sysapi::XMemFreeDefault(address, attributes);
    return;
  }
  if (address == 0) return;
  if (!IsHookBlock(address, attributes)) {
    console::sysapi::XMemFreeDefault(address, attributes);
    return;
  }
  const u32 id = console::sysapi::XMemAllocatorId(attributes);
  const XMemRoute& route = Route(id);
  CriticalSectionGuard route_lock(RouteLock(id));
  if ((attributes & kXMemPhysicalBit) != 0) {
    const u32 pool = PoolIndexFor(route);
    // The pool only picks the lock; the platform knows the block.
    CriticalSectionGuard pool_lock(PoolLock(pool < AllocatorState().poolCount ? pool : 0));
    console::sysapi::XPhysicalFree(address);
  } else {
    FreeHeapBlock(address, 0);
  }
}
GUEST_FUNCTION_AUTO(XMemFree);

u32 XMemSize(u32 address, u32 attributes) {
  if (Ready() == 0 || !IsHookBlock(address, attributes)) return console::sysapi::XMemSizeDefault(address, attributes);
  const u32 id = console::sysapi::XMemAllocatorId(attributes);
  CriticalSectionGuard route_lock(RouteLock(id));
  return (attributes & kXMemPhysicalBit) != 0 ? console::sysapi::XPhysicalSize(address) : GetHeapBlockSize(address);
}
GUEST_FUNCTION_AUTO(XMemSize);

u32 XMemInitialize(u32 config_address, u32 game_block, u32 records, u32 record_count) {
  const XMemConfig& config = *guest::View<XMemConfig>(config_address);
  XMemState& state = AllocatorState();
  std::memset(static_cast<void*>(&state), 0, sizeof(XMemState));
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(StateLock(), kCriticalSectionSpinCount);
  CriticalSectionGuard lock(StateLock());

  if (config.poolCount > kXMemPoolSlots) {
    StopForMemory(fmt::format("{} physical pools asked for; there are records for {}", u32{config.poolCount},
                              kXMemPoolSlots));
  }
  state.poolCount = config.poolCount;
  state.configWord = config.configWord;

  for (u32 id = 0; id < kXMemRouteSlots; ++id) {
    zix::kernel::RtlInitializeCriticalSectionAndSpinCount(RouteLock(id), kCriticalSectionSpinCount);
    Route(id).heap = -1;
    Route(id).pool = -1;
  }
  if (records != 0) {
    for (u32 r = 0; r < record_count; ++r) {
      const XMemRouteRecord& record = *guest::View<XMemRouteRecord>(records + r * sizeof(XMemRouteRecord));
      const u32 id = record.allocatorId;
      const s32 heap = record.heap;
      const s32 pool = record.pool;
      if (id >= kXMemRouteCount || heap < -1 || heap >= static_cast<s32>(kHeapRecordCount) || pool < -1 ||
          pool >= static_cast<s32>(kXMemPoolSlots)) {
        zix::AppLog().warn("Allocator route {} ({} -> heap {}, pool {}) is out of range; the id keeps the default", r,
                           id, heap, pool);
        continue;
      }
      CriticalSectionGuard route_lock(RouteLock(id));
      Route(id).heap = heap;
      Route(id).pool = pool;
    }
  }

  console::sysapi::XSetFileCacheSize(config.fileCacheBytes);
  ClearAllPoolRecords();

  const u32 window_bytes = config.windowBytes;
  if (window_bytes == 0 || window_bytes > kXMemWindowEnd) {
    StopForMemory(fmt::format("a pool window of {:#x} bytes cannot lie below {:08X}", window_bytes, kXMemWindowEnd));
  }
  const u32 window_start = kXMemWindowEnd - window_bytes;
  const u32 placeholder = console::sysapi::XPhysicalAllocEx(window_bytes, window_start, kXMemWindowEnd,
                                                            kXMemRegionAlignment, kXMemLargePageProtect);
  if (placeholder == 0) {
    StopForMemory(fmt::format("the pool window [{:08X}, {:08X}) is not free", window_start, kXMemWindowEnd));
  }
  state.windowStart = window_start;
  state.windowSize = console::sysapi::XPhysicalSize(placeholder);
  state.windowEnd = window_start + state.windowSize;

  const u32 wanted = config.gameBlockBytes;
  const u32 lowest = wanted > window_start ? 0 : window_start - wanted;
  u32 size = wanted;
  u32 block = 0;
  while (size >= kXMemRegionAlignment) {
    block = console::sysapi::XPhysicalAllocEx(size, lowest, window_start, kXMemRegionAlignment, kXMemLargePageProtect);
    if (block != 0) break;
    size -= kXMemRegionAlignment;
  }
  if (block == 0) {
    StopForMemory(fmt::format("not even 64 KiB of the game block fits in [{:08X}, {:08X})", lowest, window_start));
  }
  *guest::View<XMemGameBlock>(game_block) = XMemGameBlock{block, size, 0, 0};
  state.gameBlock = block;
  state.gameBlockSize = size;

  console::sysapi::XPhysicalFree(placeholder);
  return 1;
}
GUEST_FUNCTION_AUTO(XMemInitialize);

u32 XMemPartitionPools(u32 sizes) {
  CriticalSectionGuard lock(StateLock());
  XMemState& state = AllocatorState();
  const std::string problem = CheckPoolSizes(sizes, 0, state.windowStart);
  if (!problem.empty()) {
    zix::AppLog().error("Pool partition refused: {}", problem);
    return 0;
  }
  ClearAllPoolRecords();
  for (u32 i = 0; i < state.poolCount; ++i) XMemInitPool(XMemGetPool(i));
  LayOutPools(sizes, 0, state.windowStart);
  SetReady();
  return 1;
}
GUEST_FUNCTION_AUTO(XMemPartitionPools);

u32 XMemRepartitionPools(u32 sizes, u32 k) {
  CriticalSectionGuard lock(StateLock());
  XMemState& state = AllocatorState();
  if (k >= state.poolCount) {
    zix::AppLog().error("Pool repartition from pool {} refused: there are {} pools", k, u32{state.poolCount});
    return 0;
  }
  // Without an enabled pool below k the pools begin where the window does.
  u32 start = state.windowStart;
  for (u32 i = k; i-- > 0;) {
    if (Pool(i).end != 0) {
      start = Pool(i).end;
      break;
    }
  }
  const std::string problem = CheckPoolSizes(sizes, k, start);
  if (!problem.empty()) {
    zix::AppLog().error("Pool repartition refused: {}", problem);
    return 0;
  }
  LockAllRoutes();
  XMemLockAllPools();
  for (u32 i = k; i < state.poolCount; ++i) XMemResetPool(XMemGetPool(i));
  LayOutPools(sizes, k, start);
  XMemUnlockAllPools();
  UnlockAllRoutes();
  return 1;
}
GUEST_FUNCTION_AUTO(XMemRepartitionPools);

u32 XMemGetPool(u32 pool) { return guest::AddressOf(&Pool(pool)); }

void XMemLockAllPools() {
  for (u32 i = 0; i < AllocatorState().poolCount; ++i) RtlEnterCriticalSection(PoolLock(i));
}

void XMemUnlockAllPools() {
  for (u32 i = 0; i < AllocatorState().poolCount; ++i) RtlLeaveCriticalSection(PoolLock(i));
}

u32 XMemResetPool(u32 pool_record) {
  ClearPool(*guest::View<XMemPool>(pool_record));
  return 1;
}

void XMemInitPool(u32 pool_record) {
  ClearPool(*guest::View<XMemPool>(pool_record));
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(pool_record + offsetof(XMemPool, lock),
                                                        kCriticalSectionSpinCount);
}

u32 XMemFindPoolOfAddress(u32 address) {
  CriticalSectionGuard lock(StateLock());
  const u32 physical = PhysicalOf(address);
  for (u32 i = 0; i < AllocatorState().poolCount; ++i) {
    const XMemPool& pool = Pool(i);
    if (pool.enabled != 0 && physical >= pool.start && physical < pool.end) return i;
  }
  return 0;
}

void XMemMeasureLargestFreeInRange(u32 low, u32 high, u32 protect, u32 result) {
  LockAllRoutes();
  const u32 largest = MeasureLargest(low, high, protect);
  UnlockAllRoutes();
  guest::Store32(result, largest);
}

void XMemMeasureLargestFree(u32 protect, u32 result) { XMemMeasureLargestFreeInRange(0, 0xFFFF'FFFF, protect, result); }

void XMemMeasurePoolLargestFree(u32 pool, u32 result) {
  const XMemPool& record = Pool(pool);
  XMemMeasureLargestFreeInRange(record.start, record.end, kXMemPoolMeasureProtect, result);
}

u32 XMemGetConfigWord() { return AllocatorState().configWord; }

void XMemSetConfigWord(u32 value) {
  CriticalSectionGuard lock(StateLock());
  AllocatorState().configWord = value;
}

}  // namespace game
