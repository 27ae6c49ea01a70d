#include "game/core/allocation_context.h"

#include <atomic>
#include <cstring>

#include "console/sysapi/threads.h"
#include "game/core/critical_section_guard.h"
#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(ThreadAllocEntry[kThreadAllocEntryCount], ThreadAllocTable, guest::kDataSegment);

namespace {

// Bumped whenever the table's ids change (initialisation, registration), so that a thread's
// remembered entry is looked up again.
std::atomic<u64> g_table_changes{0};

// The calling thread's entry, remembered with the table and console-memory generations it was
// found in.
struct RememberedEntry {
  ThreadAllocEntry* entry = nullptr;
  u64 table_changes = 0;
  u64 memory_generation = 0;
};
thread_local RememberedEntry t_entry;

[[gnu::noinline]] ThreadAllocEntry& FindEntry(u64 changes, u64 generation);

// The calling thread's entry, or the default entry 0. No lock: each thread touches only its own
// entry, and ids are written once under the heap table lock. Every allocation asks, so the
// remembered entry is checked inline and the search is out of line.
inline ThreadAllocEntry& CurrentEntry() {
  const u64 changes = g_table_changes.load(std::memory_order_acquire);
  const u64 generation = guest::MemoryGeneration();
  if (t_entry.entry != nullptr && t_entry.table_changes == changes && t_entry.memory_generation == generation)
      [[likely]] {
    return *t_entry.entry;
  }
  return FindEntry(changes, generation);
}

ThreadAllocEntry& FindEntry(u64 changes, u64 generation) {
  const u64 id = console::sysapi::GetCurrentThreadId();
  ThreadAllocEntry* table = *ThreadAllocTable;
  ThreadAllocEntry* found = &table[0];
  for (u32 e = 1; e < kThreadAllocEntryCount; ++e) {
    if (table[e].threadId == id) {
      found = &table[e];
      break;
    }
  }
  t_entry = RememberedEntry{found, changes, generation};
  return *found;
}

void SaveAllocationState(u32 save) {
  AllocationSave* s = guest::View<AllocationSave>(save);
  s->wasTopDown = IsThreadAllocationBottomUp() == 0 ? 1 : 0;
  s->heapIndex = GetThreadHeapIndex();
}

}  // namespace

void InitAllocationTable() {
  ThreadAllocEntry* table = *ThreadAllocTable;
  std::memset(static_cast<void*>(table), 0, sizeof(ThreadAllocEntry) * kThreadAllocEntryCount);
  for (u32 e = 0; e < kThreadAllocEntryCount; ++e) table[e].flag = 1;
  g_table_changes.fetch_add(1, std::memory_order_release);
}

u32 RegisterAllocationThread(u64 thread_id) {
  CriticalSectionGuard lock(HeapTableLockAddress());
  ThreadAllocEntry* table = *ThreadAllocTable;
  for (u32 e = 1; e < kThreadAllocEntryCount; ++e) {
    if (table[e].threadId == 0) {
      table[e].threadId = thread_id;
      g_table_changes.fetch_add(1, std::memory_order_release);
      return 1;
    }
  }
  return 0;
}

u32 GetThreadHeapIndex() { return CurrentEntry().heapIndex; }

ThreadAllocation GetThreadAllocation() {
  const ThreadAllocEntry& entry = CurrentEntry();
  return ThreadAllocation{entry.heapIndex, entry.direction};
}

u32 SetThreadHeapIndexUnlocked(u32 heap) {
  CurrentEntry().heapIndex = heap;
  return 1;
}

void SetThreadHeapIndex(u32 heap) {
  CriticalSectionGuard lock(HeapLockAddress(heap));
  SetThreadHeapIndexUnlocked(heap);
}

u32 GetThreadAllocationDirection() { return CurrentEntry().direction; }

u32 SetThreadAllocationDirection(u32 direction) {
  CurrentEntry().direction = direction;
  return 1;
}

u32 SetThreadTopDown() { return SetThreadAllocationDirection(kAllocateTopDown); }
u32 SetThreadBottomUp() { return SetThreadAllocationDirection(kAllocateBottomUp); }

u32 IsThreadAllocationBottomUp() { return GetThreadAllocationDirection() == kAllocateBottomUp ? 1 : 0; }

u32 PushLastHeap(u32 save) {
  guest::Store32(save, GetThreadHeapIndex());
  SetThreadHeapIndex(GetLastHeapIndex());
  return save;
}

u32 PushAllocationDirection(u32 save, u32 direction) {
  SaveAllocationState(save);
  if (direction < 2) SetThreadAllocationDirection(direction != 0 ? kAllocateTopDown : kAllocateBottomUp);
  return save;
}

u32 PushTopDownAllocation(u32 save) {
  SaveAllocationState(save);
  SetThreadAllocationDirection(kAllocateTopDown);
  return save;
}

GUEST_FUNCTION(0x821ED8C0, GetThreadHeapIndex);
GUEST_FUNCTION(0x821EE018, SetThreadHeapIndex);
GUEST_FUNCTION(0x821ED940, SetThreadAllocationDirection);
GUEST_FUNCTION(0x821EE098, IsThreadAllocationBottomUp);

}  // namespace game
