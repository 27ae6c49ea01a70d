// The per-thread allocation context: each thread's current heap and allocation direction, kept in
// a small table keyed by console thread id. Threads that never register share the default entry 0.
//
// To place an object in another heap, save GetThreadHeapIndex(), SetThreadHeapIndex(wanted),
// allocate, SetThreadHeapIndex(saved). After PushAllocationDirection or PushTopDownAllocation,
// restore the direction from the save's first word w (when w < 2: 1 if w != 0, else 0) and the
// heap with SetThreadHeapIndex.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

enum AllocationDirection : u32 {
  kAllocateBottomUp = 0,  // first fit from the heap's bottom
  kAllocateTopDown = 1,
};

inline constexpr u32 kThreadAllocEntryCount = 24;

struct ThreadAllocEntry {
  /*0x00*/ be<u64> threadId;  // 0 marks a free entry; entry 0 never holds one
  /*0x08*/ be<u32> heapIndex;
  /*0x0C*/ be<u32> direction;
  /*0x10*/ be<u32> flag;  // 1 once the table is initialised; nothing reads it
  /*0x14*/ u8 pad_14[4];
};
GUEST_OFFSET(ThreadAllocEntry, heapIndex, 0x08);
GUEST_SIZE(ThreadAllocEntry, 0x18);

// What the push operations save, on the caller's stack.
struct AllocationSave {
  /*0x00*/ be<u32> wasTopDown;  // 1 when the direction was not 0
  /*0x04*/ be<u32> heapIndex;
};
GUEST_SIZE(AllocationSave, 8);

extern guest::Global<ThreadAllocEntry[kThreadAllocEntryCount]> ThreadAllocTable;

// Every entry becomes {id 0, heap 0, direction 0, flag 1}.
void InitAllocationTable();
// Claims the first free entry of 1-23 for `thread_id` under the heap table lock: 1, or 0 when all
// are taken (the thread then keeps the default entry). The entry's heap and direction stay as
// they are.
u32 RegisterAllocationThread(u64 thread_id);

u32 GetThreadHeapIndex();
// The calling thread's current heap and direction from one look-up of its entry, for the
// allocation entry points, which need both.
struct ThreadAllocation {
  u32 heap;
  u32 direction;
};
ThreadAllocation GetThreadAllocation();
u32 SetThreadHeapIndexUnlocked(u32 heap);
// Makes `heap` (below HeapCount) current, holding its lock so the switch waits for an allocation
// or release in it to finish.
void SetThreadHeapIndex(u32 heap);
u32 GetThreadAllocationDirection();
u32 SetThreadAllocationDirection(u32 direction);
u32 SetThreadTopDown();
u32 SetThreadBottomUp();
u32 IsThreadAllocationBottomUp();

// Saves the current heap index in the word at `save` and makes the last heap current.
u32 PushLastHeap(u32 save);
// Fills the AllocationSave at `save`; a direction below 2 is then made current. Returns `save`.
u32 PushAllocationDirection(u32 save, u32 direction);
// Fills the AllocationSave at `save`, then allocates top-down. Returns `save`.
u32 PushTopDownAllocation(u32 save);

}  // namespace game
