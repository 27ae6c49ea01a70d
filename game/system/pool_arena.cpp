#include "game/system/pool_arena.h"

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

PoolArena* Arena(u32 arena) { return guest::View<PoolArena>(arena); }
PoolArenaBlock* PoolArenaBlockAt(u32 block) { return guest::View<PoolArenaBlock>(block); }

}  // namespace

u32 PoolArena::Construct(u32 arena, u32 elementSize, u32 elementsPerBlock, u32 heapIndex, u32 preallocate) {
  PoolArena* a = Arena(arena);
  a->classTable = PoolArenaTable.address();
  const u64 payload = static_cast<u64>(elementSize) * elementsPerBlock;
  // A payload beyond 32 bits is kept as 0, which AddBlock refuses.
  a->payloadSize = payload > 0xFFFF'FFFFull ? 0 : static_cast<u32>(payload);
  a->elementSize = elementSize;
  a->firstBlock = 0;
  a->currentBlock = 0;
  a->heapIndex = heapIndex;
  if (preallocate != 0) AddBlock(arena);
  return arena;
}

void PoolArena::Destruct(u32 arena) {
  Arena(arena)->classTable = PoolArenaTable.address();
  FreeAll(arena);
}

void PoolArena::DeletingDestructor(u32 arena, u32 flags) {
  Destruct(arena);
  if ((flags & 1) != 0) FreeHeapBlock(arena, kHeapBlockObject);
}

u32 PoolArena::AddBlock(u32 arena) {
  PoolArena* a = Arena(arena);
  const u32 payload = a->payloadSize;
  const u32 elementSize = a->elementSize;
  if (elementSize == 0 || payload < elementSize || payload > 0xFFFF'FFFFu - sizeof(PoolArenaBlock)) return 0;
  u32 block;
  {
    ThreadHeapScope heap(a->heapIndex);
    block = OperatorNewArray(sizeof(PoolArenaBlock) + payload);
  }
  if (block == 0) return 0;
  const u32 current = a->currentBlock;
  PoolArenaBlock* b = PoolArenaBlockAt(block);
  b->next = 0;
  b->previous = current;
  b->firstElement = block + sizeof(PoolArenaBlock);
  b->nextFree = b->firstElement.get();
  b->end = b->firstElement + payload;
  if (current != 0) PoolArenaBlockAt(current)->next = block;
  if (a->firstBlock == 0) a->firstBlock = block;
  a->currentBlock = block;
  return block;
}

u32 PoolArena::Alloc(u32 arena) {
  PoolArena* a = Arena(arena);
  const u32 elementSize = a->elementSize;
  u32 block = a->currentBlock;
  if (block == 0 || static_cast<u64>(PoolArenaBlockAt(block)->nextFree) + elementSize > PoolArenaBlockAt(block)->end) {
    block = AddBlock(arena);
    if (block == 0) return 0;
  }
  PoolArenaBlock* b = PoolArenaBlockAt(block);
  const u32 element = b->nextFree;
  b->nextFree = element + elementSize;
  return element;
}

void PoolArena::FreeAll(u32 arena) {
  u32 block = Arena(arena)->firstBlock;
  while (block != 0) {
    const u32 next = PoolArenaBlockAt(block)->next;
    FreeHeapBlock(block, kHeapBlockArray);
    block = next;
  }
}

void PoolArena::Reset(u32 arena) {
  FreeAll(arena);
  Arena(arena)->firstBlock = 0;
  Arena(arena)->currentBlock = 0;
}

GUEST_FUNCTION_AUTO(PoolArena::DeletingDestructor);
GUEST_CLASS_TABLE(PoolArenaTable, {PoolArena::DeletingDestructor});

}  // namespace game
