#include "game/core/allocation.h"

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

// AllocateHeapBlock for a bottom-up thread, else AllocateHeapUnits, with the thread's entry
// looked up once for both its direction and its heap.
u32 Allocate(u32 size, u32 kind) {
  const ThreadAllocation thread = GetThreadAllocation();
  if (thread.direction == kAllocateBottomUp) return AllocateHeapBlockIn(thread.heap, size, kind);
  return AllocateHeapUnitsIn(thread.heap, thread.direction, HeapUnitsForBytes(size), kind);
}

}  // namespace

u32 OperatorNew(u32 size) { return Allocate(size, kHeapBlockObject); }
u32 OperatorNewArray(u32 size) { return Allocate(size, kHeapBlockArray); }
void OperatorDelete(u32 address) { FreeHeapBlock(address, kHeapBlockObject); }

GUEST_FUNCTION(0x82080000, OperatorNew);
GUEST_FUNCTION(0x82080D68, OperatorNewArray);

}  // namespace game
