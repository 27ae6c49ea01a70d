// Heaps for tests and benchmarks: layouts written into console memory, and a walk that checks
// every invariant of a heap's blocks.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

namespace game::heap_testing {

// On the console the game's heap region came from the platform's allocator. Tests and benchmarks
// take theirs from the top of the kernel's virtual range, which the kernel's first-fit allocations
// reach last, so nothing else is placed there while they run.
inline constexpr u32 kRegionEnd = guest::map::kVirtualEnd;
inline constexpr u32 kRegionSize = 0x0100'0000;
inline constexpr u32 kRegionStart = kRegionEnd - kRegionSize;
// Layout lists and size tables, just below the region.
inline constexpr u32 kScratch = kRegionStart - 0x0001'0000;

struct Region {
  u32 start;
  u32 end;
  std::vector<s32> sizes;  // in KiB, without the ending -1; ignored when `null_table`
  bool null_table = false;
};

// Writes the layout list (with its terminator) and the size tables at kScratch; returns the
// list's address.
inline u32 WriteLayout(std::initializer_list<Region> regions) {
  const u32 list = kScratch;
  u32 tables = list + static_cast<u32>(regions.size() + 1) * sizeof(HeapRegionLayout);
  u32 element = list;
  for (const Region& region : regions) {
    u32 table = 0;
    if (!region.null_table) {
      table = tables;
      for (s32 size : region.sizes) {
        guest::Store32(tables, static_cast<u32>(size));
        tables += 4;
      }
      guest::Store32(tables, static_cast<u32>(kHeapSizeRest));
      tables += 4;
    }
    *guest::View<HeapRegionLayout>(element) = HeapRegionLayout{region.start, region.end, table};
    element += sizeof(HeapRegionLayout);
  }
  *guest::View<HeapRegionLayout>(element) = HeapRegionLayout{0xFFFF'FFFF, 0xFFFF'FFFF, 0};
  return list;
}

// One region [kRegionStart, kRegionEnd) carved by `sizes` (KiB) and the rest.
inline void CreateHeapsInRegion(std::vector<s32> sizes, u32 max_heaps) {
  CreateHeaps(WriteLayout({Region{kRegionStart, kRegionEnd, std::move(sizes)}}), max_heaps);
}

inline HeapBlockHeader& Header(u32 heap, u32 index) {
  return *guest::View<HeapBlockHeader>((*HeapRecords)[heap].base + index * kHeapUnitSize);
}

inline u32 HeapUnits(u32 heap) {
  const HeapRecord& record = (*HeapRecords)[heap];
  return (record.end - record.base) / kHeapUnitSize;
}

// Walks heap `heap` and returns what breaks its invariants, or "" when none does: the blocks tile
// the heap with matching previous links; the free list is in address order, ends with T and holds
// exactly the free blocks; allocated blocks have word 2 = 0 and carry the heap index.
inline std::string CheckHeap(u32 heap) {
  const u32 T = HeapUnits(heap);
  if (T == 0) return "";
  std::vector<u32> free_blocks;
  u32 previous = 0;
  u32 i = Header(heap, 0).next & kHeapIndexMask;
  if (Header(heap, 0).previous != 0 || Header(heap, 0).heapIndex != 0) return "sentinel words 1 and 3 are not 0";
  if (i == 0 || i > T) return fmt::format("sentinel names block {} of a heap of {} units", i, T);
  while (i < T) {
    const HeapBlockHeader& block = Header(heap, i);
    const u32 next = block.next & kHeapIndexMask;
    if (next <= i || next > T) return fmt::format("block {} names next block {} (T = {})", i, next, T);
    if (block.previous != previous) {
      return fmt::format("block {} names previous block {}, expected {}", i, u32{block.previous}, previous);
    }
    if (block.nextFree != 0) {
      free_blocks.push_back(i);
    } else if (block.heapIndex != heap) {
      return fmt::format("allocated block {} names heap {}", i, u32{block.heapIndex});
    }
    previous = i;
    i = next;
  }
  u32 link = Header(heap, 0).nextFree;
  for (u32 expected : free_blocks) {
    if (link != expected) return fmt::format("free list holds {} where free block {} belongs", link, expected);
    link = Header(heap, link).nextFree;
  }
  if (link != T) return fmt::format("free list ends with {}, not T = {}", link, T);
  return "";
}

// The bytes of `heap` that no block holds.
inline u32 NotAllocated(u32 heap) {
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

}  // namespace game::heap_testing
