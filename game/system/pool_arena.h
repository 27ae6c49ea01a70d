// Fixed-size elements carved upwards from large blocks: one heap allocation per block instead of
// one per element. Blocks are chained in allocation order, the current (last) block serving; they
// go back to the heap only all at once.
//
// An allocation that needs a new block and cannot get one returns 0 and changes nothing.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct PoolArenaBlock {
  /*0x00*/ be<u32> next;
  /*0x04*/ be<u32> previous;
  /*0x08*/ be<u32> nextFree;      // the next element handed out
  /*0x0C*/ be<u32> firstElement;  // the payload, right after this header
  /*0x10*/ be<u32> end;           // the payload's end
};
GUEST_SIZE(PoolArenaBlock, 20);

struct PoolArena {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> payloadSize;  // element size × elements per block
  /*0x08*/ be<u32> elementSize;
  /*0x0C*/ be<u32> firstBlock;
  /*0x10*/ be<u32> currentBlock;
  /*0x14*/ be<u32> heapIndex;

  // No blocks; the first is added at once when `preallocate` is non-zero.
  static u32 Construct(u32 arena, u32 elementSize, u32 elementsPerBlock, u32 heapIndex, u32 preallocate);
  static void Destruct(u32 arena);
  static void DeletingDestructor(u32 arena, u32 flags);

  // The next element (contents undefined), or 0.
  static u32 Alloc(u32 arena);
  // A new block from the arena's heap, now current; 0 when the heap has no room or the block
  // could not hold a single element.
  static u32 AddBlock(u32 arena);
  // Frees every block; the block words are left for Reset to clear.
  static void FreeAll(u32 arena);
  // FreeAll, and the arena is empty again.
  static void Reset(u32 arena);
};
GUEST_SIZE(PoolArena, 24);

extern guest::ClassTable PoolArenaTable;

}  // namespace game
