// Creation of the game heaps: they are carved once, at start-up, from the top of one or more
// regions of console memory by tables of heap sizes, and may later be carved again from a given
// heap onward. Also the heap names, per-heap statistics, the all-heaps lock and the debug fill of
// freshly formatted heaps.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kMaxHeapRegions = 4;
// A size-table entry that ends the table: one last heap takes the rest of the region.
inline constexpr s32 kHeapSizeRest = -1;
// HeapDebugFlags bit: fill every heap with HeapFillByte before formatting it.
inline constexpr u32 kHeapDebugFillOnFormat = 2;
inline constexpr u32 kHeapNameLength = 7;

// An element of the list given to CreateHeaps and RepartitionHeaps; the list ends with
// {-1, -1, 0}. The size table holds s32 sizes in KiB, ended by -1; 0 stands for {-1}.
struct HeapRegionLayout {
  /*0x00*/ be<u32> start;
  /*0x04*/ be<u32> end;
  /*0x08*/ be<u32> sizeTable;
};
GUEST_SIZE(HeapRegionLayout, 12);

struct HeapRegion {
  /*0x00*/ be<u32> start;      // rounded up to 16
  /*0x04*/ be<u32> end;        // rounded down to 16
  /*0x08*/ be<u32> sizeTable;  // while the region is being carved, else 0
};
GUEST_SIZE(HeapRegion, 12);

struct HeapStatistics {
  /*0x00*/ be<u32> totalBytes;
  /*0x04*/ be<u32> largestFreeBytes;
  /*0x08*/ be<u32> notAllocatedBytes;  // headers and free blocks count as not allocated
  /*0x0C*/ char name[8];
};
GUEST_SIZE(HeapStatistics, 0x14);

extern guest::Global<HeapRegion[kMaxHeapRegions]> HeapRegions;
extern guest::Global<be<u32>> RegionCount;
extern guest::Global<be<u32>> MaxHeapCount;
// Set to 1 by CreateHeaps; read and cleared by other subsystems around work of their own.
extern guest::Global<be<u32>> HeapsReady;
extern guest::Global<be<u64>> HeapOwnerThread;
extern guest::Global<be<u32>> HeapDebugFlags;
extern guest::Global<u8> HeapFillByte;

void InitHeapLocks();
// Creates every heap from the layout list at `layouts`, at most `max_heaps` of them, registers the
// calling thread and points every registered entry at the last heap. A layout that does not fit
// (a heap ending below its region's start, more heaps than `max_heaps`, no region or more than
// four) stops the title with the reason before anything is changed.
void CreateHeaps(u32 layouts, u32 max_heaps);
// Carves the heaps from `first_heap` onward again from region `first_region`, taking the size
// tables of the list at `layouts` (indexed by region). With `reset` the old heaps from
// `first_heap` on are formatted first. Checked like CreateHeaps.
void RepartitionHeaps(u32 first_heap, u32 first_region, u32 layouts, u32 reset);
// 1 when stored; 0 for a null name or a heap index not below HeapCount.
u32 SetHeapName(u32 heap, u32 name);
u32 GetHeapStatistics(u32 heap, u32 statistics);
void LockAllHeaps();
void UnlockAllHeaps();
void SetHeapDebugFill(u32 flags, u8 fill_byte);

}  // namespace game
