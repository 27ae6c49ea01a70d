// Small allocations served from fixed-size pools instead of the game heaps: four size classes (64,
// 128, 256 and 512 bytes) with the allocator's heap behind them for anything larger, and a pool of
// zeroed 80-byte records. One instance exists while the archive directory does.
//
// Every block carries a 32-bit size word before the caller's bytes: the class size for pool
// blocks, the requested size for heap blocks. Free reads it to find where the block goes back.
#pragma once

#include "game/system/fixed_size_pool.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kSmallBlockClassCount = 4;
inline constexpr u32 kSmallBlockRecordSize = 80;

struct SmallBlockAllocator {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ FixedSizePool classPools[kSmallBlockClassCount];  // 64, 128, 256 and 512 bytes
  /*0x84*/ FixedSizePool recordPool;
  /*0xA4*/ be<u32> heapIndex;  // where the pools' blocks and the larger blocks come from

  // Each class pool gets its count of elements per block, preallocated.
  static u32 Construct(u32 allocator, u32 count64, u32 count128, u32 count256, u32 count512, u32 recordsPerBlock,
                       u32 heap);
  // Destroys the pools, the record pool first; their blocks go back to the heap.
  static void Destruct(u32 allocator);
  static void DeletingDestructor(u32 allocator, u32 flags);

  // A block of at least `size` bytes, or 0.
  static u32 Alloc(u32 allocator, u32 size);
  // Returns a block from Alloc; 0 does nothing.
  static void Free(u32 allocator, u32 block);
  // A zeroed 80-byte record, or 0.
  static u32 AllocRecord80(u32 allocator);
  static void FreeRecord80(u32 allocator, u32 record);
};
GUEST_OFFSET(SmallBlockAllocator, recordPool, 0x84);
GUEST_SIZE(SmallBlockAllocator, 0xA8);

extern guest::ClassTable SmallBlockAllocatorTable;
// The one allocator, 0 while there is none.
extern guest::Global<be<u32>> SmallBlockAllocatorInstance;

// Creates the instance in `heap` (one element per class block, records 1024 at a time); 0 is
// stored when the heap has no room.
void CreateSmallBlockAllocator(u32 heap);
// Deletes the instance, if any, and clears the pointer.
void DestroySmallBlockAllocator();

}  // namespace game
