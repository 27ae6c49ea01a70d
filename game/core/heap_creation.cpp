#include "game/core/heap_creation.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "console/sysapi/threads.h"
#include "game/core/allocation_context.h"
#include "game/core/critical_section_guard.h"
#include "game/core/heap.h"
#include "runtime/base/stop.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/kernel/zero_fill.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(HeapRegion[kMaxHeapRegions], HeapRegions, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, RegionCount, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, MaxHeapCount, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, HeapsReady, guest::kDataSegment);
GUEST_GLOBAL(be<u64>, HeapOwnerThread, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, HeapDebugFlags, guest::kDataSegment);
GUEST_GLOBAL(u8, HeapFillByte, guest::kDataSegment);

namespace {

constexpr u32 kKiB = 1024;

HeapRecord& Record(u32 heap) { return (*HeapRecords)[heap]; }

bool IsTerminator(const HeapRegionLayout& layout) {
  return layout.start == 0xFFFF'FFFF && layout.end == 0xFFFF'FFFF && layout.sizeTable == 0;
}

const HeapRegionLayout& Layout(u32 layouts, u32 region) {
  return *guest::View<HeapRegionLayout>(layouts + region * static_cast<u32>(sizeof(HeapRegionLayout)));
}

// Entry k of a size table; a null table holds only the end mark.
s32 SizeEntry(u32 table, u32 k) { return table == 0 ? kHeapSizeRest : static_cast<s32>(guest::Load32(table + 4 * k)); }

void CopyHeapName(char (&dest)[8], const char* source) {
  std::memset(dest, 0, sizeof(dest));
  std::memcpy(dest, source, strnlen(source, kHeapNameLength));
}

// The heaps that a region's size table makes from heap `next_heap` on, carved downward from `top`
// to `start`, must all end at or above `start` and have indices below `max_heaps`; anything else
// would write heap records and headers over other heaps. Returns the heap index after the region.
u32 CheckRegion(u64 start, u64 top, u32 table, u32 region, u32 next_heap, u32 max_heaps) {
  if (top < start) {
    zix::StopTitle(fmt::format("heap region {} ends at {:08X}, below its start {:08X}", region, top, start));
  }
  for (u32 k = 0;; ++k, ++next_heap) {
    const s32 kib = SizeEntry(table, k);
    if (next_heap >= max_heaps) {
      zix::StopTitle(fmt::format("the heap size table of region {} makes more than {} heaps", region, max_heaps));
    }
    if (kib == kHeapSizeRest) return next_heap + 1;
    if (kib < 0 || static_cast<u64>(kib) * kKiB > top - start) {
      zix::StopTitle(fmt::format("heap {} ({} KiB, entry {} of the size table of region {}) does not fit between {:08X} "
                                 "and {:08X}",
                                 next_heap, kib, k, region, start, top));
    }
    top -= static_cast<u64>(kib) * kKiB;
  }
}

// Formats a non-empty heap afresh, first filling it when the debug fill is on.
void FillAndFormat(u32 base, u32 end) {
  if ((*HeapDebugFlags & kHeapDebugFillOnFormat) != 0) std::memset(guest::HostAddress(base), *HeapFillByte, end - base);
  FormatHeap(base, end);
}

// Gives heap j the extent [base, end) and formats it, under its lock and the table lock.
void MakeHeap(u32 j, u32 base, u32 end, u32 region) {
  CriticalSectionGuard heap_lock(HeapLockAddress(j));
  CriticalSectionGuard table_lock(HeapTableLockAddress());
  HeapRecord& record = Record(j);
  if (record.enabled != 0) {
    std::memset(record.name, 0, sizeof(record.name));
    record.base = base;
    record.end = end;
    record.creationBase = base;
    record.creationEnd = end;
    record.regionIndex = region;
    if (base != end) FillAndFormat(base, end);
  }
  *HeapCount = j + 1;
}

// Carves [start, top) from the top down by the size table, heap indices from `j` on. Returns the
// index after the last heap made.
u32 CarveRegion(u32 start, u32 top, u32 table, u32 region, u32 j) {
  (*HeapRegions)[region].sizeTable = table;
  for (u32 k = 0;; ++k, ++j) {
    const s32 kib = SizeEntry(table, k);
    if (kib == kHeapSizeRest) break;
    const u32 base = top - static_cast<u32>(kib) * kKiB;
    MakeHeap(j, base, top, region);
    top = base;
  }
  MakeHeap(j, start, top, region);
  (*HeapRegions)[region].sizeTable = 0;
  return j + 1;
}

void PointRegisteredThreadsAtLastHeap() {
  ThreadAllocEntry* table = *ThreadAllocTable;
  for (u32 e = 1; e < kThreadAllocEntryCount; ++e) table[e].heapIndex = *HeapCount - 1;
}

u64 RoundUp16(u32 address) { return (static_cast<u64>(address) + 15) & ~u64{15}; }
u64 RoundDown16(u32 address) { return address & ~u32{15}; }

}  // namespace

void InitHeapLocks() {
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(HeapTableLockAddress(), kCriticalSectionSpinCount);
  for (u32 h = 0; h < kHeapRecordCount; ++h) {
    zix::kernel::RtlInitializeCriticalSectionAndSpinCount(HeapLockAddress(h), kCriticalSectionSpinCount);
  }
}

void CreateHeaps(u32 layouts, u32 max_heaps) {
  if (max_heaps > kHeapRecordCount) {
    zix::StopTitle(fmt::format("{} heaps asked for; there are records for {}", max_heaps, kHeapRecordCount));
  }
  u32 region_count = 0;
  for (u32 heaps = 0; !IsTerminator(Layout(layouts, region_count)); ++region_count) {
    if (region_count == kMaxHeapRegions) {
      zix::StopTitle(fmt::format("the heap layout has more than {} regions", kMaxHeapRegions));
    }
    const HeapRegionLayout& layout = Layout(layouts, region_count);
    heaps = CheckRegion(RoundUp16(layout.start), RoundDown16(layout.end), layout.sizeTable, region_count, heaps,
                        max_heaps);
  }
  // Without a heap every thread's heap index would be -1.
  if (region_count == 0) zix::StopTitle("the heap layout has no regions");

  InitHeapLocks();
  CriticalSectionGuard table_lock(HeapTableLockAddress());
  const u32 thread_id = console::sysapi::GetCurrentThreadId();
  *HeapOwnerThread = thread_id;
  *MaxHeapCount = max_heaps;
  *HeapsReady = 1;

  *RegionCount = region_count;
  for (u32 k = 0; k < region_count; ++k) {
    const HeapRegionLayout& layout = Layout(layouts, k);
    HeapRegion& region = (*HeapRegions)[k];
    region.start = static_cast<u32>(RoundUp16(layout.start));
    region.end = static_cast<u32>(RoundDown16(layout.end));
    region.sizeTable = layout.sizeTable;
    // Hundreds of MiB: given back to the host as zero pages rather than written.
    zix::kernel::ZeroFill(region.start, region.end - region.start);
  }

  std::memset(static_cast<void*>(*HeapRecords), 0, sizeof(HeapRecord) * max_heaps);
  for (u32 h = 0; h < max_heaps; ++h) {
    HeapRecord& record = Record(h);
    record.base = 0;
    record.creationBase = 0;
    record.reserved = 0xFFFF'FFFF;
    record.enabled = 1;
    record.regionIndex = 0;
  }
  *HeapCount = 0;

  u32 j = 0;
  for (u32 k = 0; k < region_count; ++k) {
    const HeapRegion& region = (*HeapRegions)[k];
    j = CarveRegion(region.start, region.end, region.sizeTable, k, j);
  }

  InitAllocationTable();
  RegisterAllocationThread(thread_id);
  PointRegisteredThreadsAtLastHeap();
}

void RepartitionHeaps(u32 first_heap, u32 first_region, u32 layouts, u32 reset) {
  LockAllHeaps();
  {
    CriticalSectionGuard table_lock(HeapTableLockAddress());
    const u32 old_count = *HeapCount;
    const u32 max_heaps = *MaxHeapCount;
    const u32 first_top = first_heap < kHeapRecordCount ? static_cast<u32>(Record(first_heap).end) : 0;

    if (first_heap > max_heaps) {
      zix::StopTitle(fmt::format("heaps repartitioned from {}, beyond the {} heaps there may be", first_heap, max_heaps));
    }
    for (u32 k = first_region, j = first_heap; k < *RegionCount && !IsTerminator(Layout(layouts, k)); ++k) {
      const HeapRegion& region = (*HeapRegions)[k];
      j = CheckRegion(region.start, j == first_heap ? first_top : static_cast<u32>(region.end),
                      Layout(layouts, k).sizeTable, k, j, max_heaps);
    }

    if (reset != 0 && first_heap < old_count) {
      for (u32 j = first_heap; j < old_count; ++j) {
        CriticalSectionGuard heap_lock(HeapLockAddress(j));
        CriticalSectionGuard inner_table_lock(HeapTableLockAddress());
        HeapRecord& record = Record(j);
        if (record.enabled == 0) continue;
        std::memset(record.name, 0, sizeof(record.name));
        const u32 base = record.base;
        const u32 end = record.end;
        if (base != 0 && base != end) FillAndFormat(base, end);
      }
    }

    *HeapCount = first_heap;
    u32 j = first_heap;
    for (u32 k = first_region; k < *RegionCount; ++k) {
      const HeapRegionLayout& layout = Layout(layouts, k);
      if (IsTerminator(layout)) {
        *HeapCount = old_count;
        break;
      }
      const HeapRegion& region = (*HeapRegions)[k];
      j = CarveRegion(region.start, j == first_heap ? first_top : static_cast<u32>(region.end), layout.sizeTable, k, j);
    }
    PointRegisteredThreadsAtLastHeap();
  }
  UnlockAllHeaps();
}

u32 SetHeapName(u32 heap, u32 name) {
  if (name == 0 || heap >= *HeapCount) return 0;
  LockAllHeaps();
  {
    CriticalSectionGuard table_lock(HeapTableLockAddress());
    CopyHeapName(Record(heap).name, guest::View<const char>(name));
  }
  UnlockAllHeaps();
  return 1;
}

u32 GetHeapStatistics(u32 heap, u32 statistics) {
  CriticalSectionGuard lock(HeapLockAddress(heap));
  const HeapRecord& record = Record(heap);
  const u32 base = record.base;
  const u32 total = record.end - base;
  const u32 units = total / kHeapUnitSize;
  u32 largest = 0;
  u32 allocated = 0;
  // An empty heap has no headers to walk.
  for (u32 i = 0; i < units;) {
    const HeapBlockHeader& header = *guest::View<HeapBlockHeader>(base + i * kHeapUnitSize);
    const u32 next = header.next & kHeapIndexMask;
    const u32 payload = next - i - 1;
    if (header.nextFree != 0) {
      largest = std::max(largest, payload);
    } else {
      allocated += payload;
    }
    i = next;
  }
  HeapStatistics& out = *guest::View<HeapStatistics>(statistics);
  out.totalBytes = total;
  out.largestFreeBytes = largest * kHeapUnitSize;
  out.notAllocatedBytes = total - allocated * kHeapUnitSize;
  CopyHeapName(out.name, record.name);
  return 1;
}

void LockAllHeaps() {
  for (u32 h = 0; h < kHeapRecordCount; ++h) zix::kernel::RtlEnterCriticalSection(HeapLockAddress(h));
}

void UnlockAllHeaps() {
  for (u32 h = 0; h < kHeapRecordCount; ++h) zix::kernel::RtlLeaveCriticalSection(HeapLockAddress(h));
}

void SetHeapDebugFill(u32 flags, u8 fill_byte) {
  *HeapDebugFlags = flags;
  *HeapFillByte = fill_byte;
}

}  // namespace game
