#include "game/system/data_block_allocation.h"

#include "game/core/allocation_context.h"
#include "game/core/heap.h"

namespace game {

u32 AllocateDataBlock(u32 bytes) {
  if (IsThreadAllocationBottomUp() != 0) return AllocateHeapBlock(bytes, kHeapBlockData);
  return AllocateHeapUnits(HeapUnitsForBytes(bytes), kHeapBlockData);
}

}  // namespace game
