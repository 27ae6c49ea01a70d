#include "game/system/fixed_size_pool.h"

#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

FixedSizePool* FixedSizePoolAt(u32 pool) { return guest::View<FixedSizePool>(pool); }
u32 ArenaOf(u32 pool) { return pool + offsetof(FixedSizePool, arena); }

}  // namespace

u32 FixedSizePool::Construct(u32 pool, u32 elementSize, u32 elementsPerBlock, u32 heapIndex, u32 preallocate) {
  FixedSizePoolAt(pool)->classTable = FixedSizePoolTable.address();
  FixedSizePoolAt(pool)->freeElements = 0;
  PoolArena::Construct(ArenaOf(pool), elementSize, elementsPerBlock, heapIndex, preallocate);
  return pool;
}

void FixedSizePool::Destruct(u32 pool) {
  FixedSizePoolAt(pool)->classTable = FixedSizePoolTable.address();
  FixedSizePoolAt(pool)->freeElements = 0;
  // Reset rather than FreeAll, so that the arena's own destructor finds no block to free again.
  PoolArena::Reset(ArenaOf(pool));
  PoolArena::Destruct(ArenaOf(pool));
}

void FixedSizePool::DeletingDestructor(u32 pool, u32 flags) {
  Destruct(pool);
  if ((flags & 1) != 0) FreeHeapBlock(pool, kHeapBlockObject);
}

u32 FixedSizePool::Alloc(u32 pool) {
  FixedSizePool* p = FixedSizePoolAt(pool);
  const u32 element = p->freeElements;
  if (element == 0) return PoolArena::Alloc(ArenaOf(pool));
  p->freeElements = guest::Load32(element);
  return element;
}

u32 FixedSizePool::Free(u32 pool, u32 element) {
  if (element == 0) return 0;
  guest::Store32(element, FixedSizePoolAt(pool)->freeElements);
  FixedSizePoolAt(pool)->freeElements = element;
  return element;
}

GUEST_FUNCTION_AUTO(FixedSizePool::DeletingDestructor);
GUEST_CLASS_TABLE(FixedSizePoolTable, {FixedSizePool::DeletingDestructor});

}  // namespace game
