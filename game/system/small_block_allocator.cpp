#include "game/system/small_block_allocator.h"

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

GUEST_GLOBAL(be<u32>, SmallBlockAllocatorInstance, guest::kDataSegment);

namespace {

constexpr u32 kClassSizes[kSmallBlockClassCount] = {64, 128, 256, 512};
constexpr u32 kSizeWord = sizeof(be<u32>);

SmallBlockAllocator* Allocator(u32 allocator) { return guest::View<SmallBlockAllocator>(allocator); }

u32 ClassPool(u32 allocator, u32 index) {
  return allocator + offsetof(SmallBlockAllocator, classPools) + index * sizeof(FixedSizePool);
}
u32 RecordPool(u32 allocator) { return allocator + offsetof(SmallBlockAllocator, recordPool); }

// The size class of a size word, or kSmallBlockClassCount for a heap block.
u32 ClassOfSizeWord(u32 word) {
  for (u32 i = 0; i < kSmallBlockClassCount; ++i) {
    if (word == kClassSizes[i]) return i;
  }
  return kSmallBlockClassCount;
}

}  // namespace

u32 SmallBlockAllocator::Construct(u32 allocator, u32 count64, u32 count128, u32 count256, u32 count512,
                                   u32 recordsPerBlock, u32 heap) {
  Allocator(allocator)->classTable = SmallBlockAllocatorTable.address();
  const u32 counts[kSmallBlockClassCount] = {count64, count128, count256, count512};
  for (u32 i = 0; i < kSmallBlockClassCount; ++i) {
    FixedSizePool::Construct(ClassPool(allocator, i), kClassSizes[i] + kSizeWord, counts[i], heap, 1);
  }
  FixedSizePool::Construct(RecordPool(allocator), kSmallBlockRecordSize, recordsPerBlock, heap, 1);
  Allocator(allocator)->heapIndex = heap;
  return allocator;
}

void SmallBlockAllocator::Destruct(u32 allocator) {
  Allocator(allocator)->classTable = SmallBlockAllocatorTable.address();
  FixedSizePool::Destruct(RecordPool(allocator));
  for (u32 i = kSmallBlockClassCount; i-- > 0;) FixedSizePool::Destruct(ClassPool(allocator, i));
}

void SmallBlockAllocator::DeletingDestructor(u32 allocator, u32 flags) {
  Destruct(allocator);
  if ((flags & 1) != 0) FreeHeapBlock(allocator, kHeapBlockObject);
}

u32 SmallBlockAllocator::Alloc(u32 allocator, u32 size) {
  u32 element = 0;
  u32 word = size;
  const u32 sizeClass = size <= 64 ? 0 : size <= 128 ? 1 : size <= 256 ? 2 : size <= 512 ? 3 : kSmallBlockClassCount;
  if (sizeClass < kSmallBlockClassCount) {
    element = FixedSizePool::Alloc(ClassPool(allocator, sizeClass));
    word = kClassSizes[sizeClass];
  } else {
    // A size that leaves no room for the size word below 4 GiB cannot be served.
    if (size > 0xFFFF'FFFFu - kSizeWord) return 0;
    ThreadHeapScope heap(Allocator(allocator)->heapIndex);
    element = IsThreadAllocationBottomUp() == 1 ? AllocateHeapBlock(size + kSizeWord, 0)
                                                : AllocateHeapUnits(HeapUnitsForBytes(size + kSizeWord), 0);
  }
  if (element == 0) return 0;
  guest::Store32(element, word);
  return element + kSizeWord;
}

void SmallBlockAllocator::Free(u32 allocator, u32 block) {
  if (block == 0) return;
  const u32 element = block - kSizeWord;
  const u32 sizeClass = ClassOfSizeWord(guest::Load32(element));
  if (sizeClass < kSmallBlockClassCount) {
    FixedSizePool::Free(ClassPool(allocator, sizeClass), element);
  } else {
    FreeHeapBlock(element, 0);
  }
}

u32 SmallBlockAllocator::AllocRecord80(u32 allocator) {
  const u32 record = FixedSizePool::Alloc(RecordPool(allocator));
  if (record != 0) ZeroMemory(record, kSmallBlockRecordSize);
  return record;
}

void SmallBlockAllocator::FreeRecord80(u32 allocator, u32 record) { FixedSizePool::Free(RecordPool(allocator), record); }

void CreateSmallBlockAllocator(u32 heap) {
  ThreadHeapScope scope(heap);
  u32 allocator = OperatorNew(sizeof(SmallBlockAllocator));
  if (allocator != 0) SmallBlockAllocator::Construct(allocator, 1, 1, 1, 1, 1024, heap);
  *SmallBlockAllocatorInstance = allocator;
}

void DestroySmallBlockAllocator() {
  const u32 allocator = *SmallBlockAllocatorInstance;
  if (allocator != 0) guest::CallVirtual<void>(allocator, 0, 1u);
  *SmallBlockAllocatorInstance = 0;
}

GUEST_FUNCTION_AUTO(SmallBlockAllocator::DeletingDestructor);
GUEST_FUNCTION_AUTO(SmallBlockAllocator::Alloc);
GUEST_FUNCTION_AUTO(SmallBlockAllocator::Free);
GUEST_CLASS_TABLE(SmallBlockAllocatorTable,
                  {SmallBlockAllocator::DeletingDestructor, SmallBlockAllocator::Alloc, SmallBlockAllocator::Free});

}  // namespace game
