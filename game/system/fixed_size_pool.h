// A pool of equal-sized elements over a PoolArena: freed elements are kept in a free list (linked
// through their first word) and handed out again before the arena is asked for a new one. Memory
// goes back to the heap only when the pool is destroyed.
#pragma once

#include "game/system/pool_arena.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct FixedSizePool {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> freeElements;
  /*0x08*/ PoolArena arena;

  static u32 Construct(u32 pool, u32 elementSize, u32 elementsPerBlock, u32 heapIndex, u32 preallocate);
  // Clears the free list and frees every block.
  static void Destruct(u32 pool);
  static void DeletingDestructor(u32 pool, u32 flags);

  // An element (a recycled one's first word still holds its free-list link), or 0 when the heap
  // has no room for a new block.
  static u32 Alloc(u32 pool);
  // Puts the element first in the free list and returns it; 0 for 0.
  static u32 Free(u32 pool, u32 element);
};
GUEST_OFFSET(FixedSizePool, arena, 0x08);
GUEST_SIZE(FixedSizePool, 32);

extern guest::ClassTable FixedSizePoolTable;

}  // namespace game
