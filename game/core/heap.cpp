#include "game/core/heap.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "game/core/allocation_context.h"
#include "game/core/critical_section_guard.h"
#include "game/core/free_block_index.h"
#include "runtime/base/stop.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(HeapRecord[kHeapRecordCount], HeapRecords, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, HeapCount, guest::kDataSegment);
GUEST_GLOBAL(CriticalSectionStorage[kHeapRecordCount], HeapLocks, guest::kDataSegment);
GUEST_GLOBAL(CriticalSectionStorage, HeapTableLock, guest::kDataSegment);

u32 HeapLockAddress(u32 heap) { return HeapLocks.address() + heap * static_cast<u32>(sizeof(CriticalSectionStorage)); }
u32 HeapTableLockAddress() { return HeapTableLock.address(); }

namespace {

// One heap as the block operations see it: headers by index from its base.
struct Heap {
  u32 base = 0;
  u32 units = 0;  // T: the index just past the heap's end
  HeapBlockHeader* headers = nullptr;  // the host view of the headers, by index

  Heap() = default;
  explicit Heap(u32 heap) {
    const HeapRecord& record = (*HeapRecords)[heap];
    base = record.base;
    units = (record.end - base) / kHeapUnitSize;
    headers = guest::View<HeapBlockHeader>(base);
  }

  // Indices stay inside the heap, whose console range does not wrap.
  HeapBlockHeader& at(u32 index) const { return headers[index]; }
  u32 next(u32 index) const { return at(index).next & kHeapIndexMask; }
  u32 payload(u32 index) const { return base + (index + 1) * kHeapUnitSize; }
  u32 indexOf(u32 payload) const { return (payload - base) / kHeapUnitSize - 1; }
};

// Every heap's view and free-block index, used under that heap's lock. They remember the record's
// extent and the format count they were made for; a heap moved or formatted since (creation,
// repartition, a reset of console memory) has them made again, the index from its headers, on
// first use.
struct HeapIndexState {
  u64 extent = 0;  // the record's base and end words as they lie in console memory
  u64 memory_generation = 0;
  u64 format_count = 0;
  Heap heap{};
  FreeBlockIndex free_blocks;
};

std::array<HeapIndexState, kHeapRecordCount> g_heap_indexes;
std::atomic<u64> g_format_count{1};
std::atomic<bool> g_checking{kHeapIndexCheckDefault};

// Fills `index` from the free list of `heap`. The walk stops at the first link that does not go
// up, so headers that are not a heap cannot make it loop.
void RebuildIndex(const Heap& heap, FreeBlockIndex& index) {
  index.Clear();
  if (heap.units == 0) return;
  u32 previous = 0;
  for (u32 i = heap.at(0).nextFree; i < heap.units && i > previous; i = heap.at(i).nextFree) {
    const u32 next = heap.next(i);
    if (next <= i) break;
    index.Insert(i, next - i - 1);
    previous = i;
  }
}

[[gnu::noinline]] void RenewState(HeapIndexState& state, u32 h, u64 extent, u64 memory_generation, u64 format_count) {
  state.heap = Heap(h);
  RebuildIndex(state.heap, state.free_blocks);
  state.extent = extent;
  state.memory_generation = memory_generation;
  state.format_count = format_count;
}

// Every operation asks: the check is inline (the record's two words compared as they lie, in one
// load), the renewal out of line.
inline HeapIndexState& StateFor(u32 h) {
  HeapIndexState& state = g_heap_indexes[h];
  u64 extent;
  std::memcpy(&extent, &(*HeapRecords)[h].base, sizeof(extent));
  const u64 memory_generation = guest::MemoryGeneration();
  const u64 format_count = g_format_count.load(std::memory_order_acquire);
  if (state.extent != extent || state.memory_generation != memory_generation || state.format_count != format_count)
      [[unlikely]] {
    RenewState(state, h, extent, memory_generation, format_count);
  }
  return state;
}

// The debug check: the index must hold exactly the free list of the headers, block for block.
void CheckIndex(u32 h) {
  const HeapIndexState& state = StateFor(h);
  const Heap& heap = state.heap;
  const FreeBlockIndex& index = state.free_blocks;
  u32 link = heap.units == 0 ? 0u : static_cast<u32>(heap.at(0).nextFree);
  u32 count = 0;
  std::string fault;
  index.ForEach([&](u32 block, u32 units) {
    if (!fault.empty()) return;
    if (link != block) {
      fault = fmt::format("the free list holds {} where the index holds {}", link, block);
    } else if (heap.next(block) - block - 1 != units) {
      fault = fmt::format("free block {} has {} units, the index says {}", block, heap.next(block) - block - 1, units);
    } else {
      link = heap.at(block).nextFree;
      ++count;
    }
  });
  if (fault.empty() && heap.units != 0 && link < heap.units) {
    fault = fmt::format("free block {} is missing from the index of {} blocks", link, count);
  }
  if (fault.empty()) fault = index.Fault();
  if (!fault.empty()) zix::StopTitle(fmt::format("heap {}: {}", h, fault));
}

// Runs the debug check when a heap operation ends (still under the heap's lock).
class CheckOnExit {
 public:
  explicit CheckOnExit(u32 h) : h_(h) {}
  // The check stops the title, whose handler may unwind the thread.
  ~CheckOnExit() noexcept(false) {
    if (g_checking.load(std::memory_order_relaxed)) CheckIndex(h_);
  }
  CheckOnExit(const CheckOnExit&) = delete;
  CheckOnExit& operator=(const CheckOnExit&) = delete;

 private:
  u32 h_;
};

void SetKind(HeapBlockHeader& header, u32 kind) {
  header.next = (header.next & kHeapIndexMask) | (kind << kHeapBlockKindShift);
}

void ClearHeader(HeapBlockHeader& header) { header = HeapBlockHeader{}; }

// First fit over the free blocks of heap `h`, whose lock the caller holds: the lowest-addressed
// free block that is large enough, as a walk of the free list would find it.
u32 AllocateBottomUpLocked(u32 h, u32 units, u32 kind) {
  HeapIndexState& state = StateFor(h);
  const Heap& heap = state.heap;
  const u32 T = heap.units;
  if (T == 0) return 0;  // an empty heap has no headers to walk
  FreeBlockIndex& index = state.free_blocks;

  u32 holder = 0;  // the header whose free link points at the block: the free block below, or the sentinel
  const u32 i = index.LowestFit(units, &holder);
  if (i == FreeBlockIndex::kNone) return 0;
  if (holder == FreeBlockIndex::kNone) holder = 0;

  HeapBlockHeader& block = heap.at(i);
  const u32 next = heap.next(i);
  if (next - i - 1 == units) {
    heap.at(holder).nextFree = block.nextFree;
    block.nextFree = 0;
    index.EraseFound();
  } else {
    // The remainder gets a header of its own and takes the block's place in the free list.
    const u32 n = i + units + 1;
    HeapBlockHeader& rest = heap.at(n);
    rest.next = block.next;
    rest.previous = i;
    rest.nextFree = block.nextFree;
    rest.heapIndex = block.heapIndex;
    block.next = n;
    block.nextFree = 0;
    heap.at(holder).nextFree = n;
    if (next < T) heap.at(next).previous = n;
    index.MoveFound(n, next - n - 1);
  }
  block.heapIndex = h;
  SetKind(block, kind);
  return heap.payload(i);
}

// Cut from the top of the highest free block that fits, in heap `h`, whose lock the caller holds.
u32 AllocateTopDownLocked(u32 h, u32 units, u32 kind) {
  HeapIndexState& state = StateFor(h);
  const Heap& heap = state.heap;
  const u32 T = heap.units;
  if (T == 0) return 0;
  FreeBlockIndex& index = state.free_blocks;

  // The blocks are tried downward from the highest free one; only that one can end the heap and
  // so keep a spare unit.
  const u32 last = index.Last();
  if (last == FreeBlockIndex::kNone) return 0;
  u32 i = last;
  u32 next = heap.next(last);
  const s64 last_available = static_cast<s64>(next) - last - 1 - (next == T ? 1 : 0);
  if (last_available < static_cast<s64>(units)) {
    i = index.HighestFit(units, last);
    if (i == FreeBlockIndex::kNone) return 0;
    next = heap.next(i);
  }
  const s64 available = static_cast<s64>(next) - i - 1 - (next == T ? 1 : 0);

  if (available == static_cast<s64>(units)) {
    // The whole block, spare unit included. Its free-list predecessor lies below it.
    HeapBlockHeader& block = heap.at(i);
    const u32 below = index.Below(i);
    heap.at(below == FreeBlockIndex::kNone ? 0 : below).nextFree = block.nextFree;
    block.nextFree = 0;
    block.heapIndex = h;
    SetKind(block, kind);
    index.Erase(i);
    return heap.payload(i);
  }

  // Cut from the top; the free block keeps its place in the free list.
  const u32 n = next - units - 1 - (next == T ? 1 : 0);
  heap.at(n) = HeapBlockHeader{next | (kind << kHeapBlockKindShift), i, 0, h};
  heap.at(i).next = n;
  if (next < T) heap.at(next).previous = n;
  index.Resize(i, n - i - 1);
  return heap.payload(n);
}

// In the thread's direction (top-down only for exactly 1), in heap `h`, whose lock the caller holds.
u32 AllocateUnitsLocked(u32 h, u32 direction, u32 units, u32 kind) {
  if (direction == kAllocateTopDown) return AllocateTopDownLocked(h, units, kind);
  return AllocateBottomUpLocked(h, units, kind);
}

}  // namespace

void SetHeapIndexChecking(bool on) { g_checking.store(on, std::memory_order_relaxed); }
bool HeapIndexChecking() { return g_checking.load(std::memory_order_relaxed); }

void FormatHeap(u32 base, u32 end) {
  // Every heap's index is checked against its headers again before its next use.
  g_format_count.fetch_add(1, std::memory_order_release);
  if (base == end) return;
  const u32 T = (end - base) / kHeapUnitSize;
  auto* headers = guest::View<HeapBlockHeader>(base);
  headers[0] = HeapBlockHeader{1, 0, 1, 0};
  // A heap of a single unit holds only its sentinel, which then names T as its first block and as
  // its first free block; a header at index 1 would lie past the heap's end.
  if (T >= 2) headers[1] = HeapBlockHeader{T, 0, T, 0};
}

u32 AllocateHeapBlock(u32 size, u32 kind) { return AllocateHeapBlockIn(GetThreadHeapIndex(), size, kind); }

u32 AllocateHeapBlockIn(u32 h, u32 size, u32 kind) {
  CriticalSectionGuard lock(HeapLockAddress(h));
  CheckOnExit check(h);
  if (size == 0) return 0;
  return AllocateBottomUpLocked(h, HeapUnitsForBytes(size), kind);
}

u32 AllocateHeapUnits(u32 units, u32 kind) {
  const ThreadAllocation thread = GetThreadAllocation();
  return AllocateHeapUnitsIn(thread.heap, thread.direction, units, kind);
}

u32 AllocateHeapUnitsIn(u32 h, u32 direction, u32 units, u32 kind) {
  CriticalSectionGuard lock(HeapLockAddress(h));
  CheckOnExit check(h);
  return AllocateUnitsLocked(h, direction, units, kind);
}

u32 AllocateHeapUnitsFromTop(u32 units, u32 kind) {
  const u32 h = GetThreadHeapIndex();
  CriticalSectionGuard lock(HeapLockAddress(h));
  CheckOnExit check(h);
  return AllocateTopDownLocked(h, units, kind);
}

u32 AllocateHeapBlockAligned(u32 size, u32 alignment, u32 kind) {
  const ThreadAllocation thread = GetThreadAllocation();
  const u32 h = thread.heap;
  CriticalSectionGuard lock(HeapLockAddress(h));
  CheckOnExit check(h);
  if (size == 0) return 0;
  const u32 alignment_units = HeapUnitsForBytes(alignment);
  // Both counts are at most 2^28, so the sum cannot wrap.
  // The heap's lock is held already: entering it again would only count one more level.
  const u32 payload = AllocateUnitsLocked(h, thread.direction, alignment_units + HeapUnitsForBytes(size), kind);
  if (payload == 0) return 0;
  return AlignHeapBlock(payload, alignment_units);
}

u32 AlignHeapBlock(u32 payload, u32 alignment_units) {
  const u64 step = static_cast<u64>(alignment_units) * kHeapUnitSize;
  if (alignment_units == 0 || payload % step == 0) return payload;
  const u32 aligned = static_cast<u32>((payload + step - 1) / step * step);

  const u32 h = guest::View<HeapBlockHeader>(payload - kHeapUnitSize)->heapIndex;
  HeapIndexState& state = StateFor(h);
  const Heap& heap = state.heap;
  const u32 old_index = heap.indexOf(payload);
  const u32 index = heap.indexOf(aligned);
  const HeapBlockHeader old = heap.at(old_index);
  heap.at(index) = HeapBlockHeader{old.next, old.previous, old.nextFree, h};

  // The gap below the new header becomes part of the previous block (possibly the sentinel).
  HeapBlockHeader& previous = heap.at(old.previous);
  previous.next = (previous.next & ~kHeapIndexMask) | index;
  const u32 next = old.next & kHeapIndexMask;
  if (next < heap.units) heap.at(next).previous = index;
  // A free block below (the rest of a block cut from the top) grows by the gap.
  if (old.previous != 0 && previous.nextFree != 0) state.free_blocks.Resize(old.previous, index - old.previous - 1);
  return aligned;
}

void FreeHeapBlock(u32 payload, u32 /*kind*/) { ReleaseHeapBlock(payload); }

void ReleaseHeapBlock(u32 payload) {
  if (payload == 0) return;
  // The heap index byte, as GetHeapIndexOfBlock reads it, but without the heap table lock: the
  // byte belongs to the caller's live block, written under the heap's lock before the caller had
  // the address, and nothing writes it while the block is allocated. The table lock orders the
  // read only against repartitioning, which formats heaps under every heap lock (taken next) and
  // ends every block in them anyway. A release pays one lock rather than two.
  const u32 h = guest::Load8(payload - 1);
  CriticalSectionGuard lock(HeapLockAddress(h));
  CheckOnExit check(h);
  HeapIndexState& state = StateFor(h);
  const Heap& heap = state.heap;
  const u32 T = heap.units;
  const u32 i = heap.indexOf(payload);
  FreeBlockIndex& index = state.free_blocks;

  // Which neighbours it merges with decides the index's one or two changes: the block joins the
  // free block below, or the free block above moves down to it, or both, or neither.
  const u32 p = heap.at(i).previous;
  const bool merges_down = p != 0 && heap.at(p).nextFree != 0;
  const u32 above = heap.next(i);
  const bool merges_up = above < T && heap.at(above).nextFree != 0;
  const u32 end = merges_up ? heap.next(above) : above;
  u32 below = FreeBlockIndex::kNone;
  if (merges_down) {
    if (merges_up) index.Erase(above);
    index.Resize(p, end - p - 1);
  } else if (merges_up) {
    below = index.Move(above, i, end - i - 1);
  } else {
    below = index.Insert(i, end - i - 1);
  }

  u32 current = i;
  if (merges_down) {
    // The free block below absorbs this one and keeps its place in the free list.
    heap.at(p).next = heap.at(i).next;
    if (above < T) heap.at(above).previous = p;
    ClearHeader(heap.at(i));
    current = p;
  } else {
    // Into the free list in address order, after the free block below it (or the sentinel).
    const u32 holder = below == FreeBlockIndex::kNone ? 0 : below;
    heap.at(i).nextFree = heap.at(holder).nextFree;
    heap.at(holder).nextFree = i;
  }

  if (merges_up) {
    HeapBlockHeader& block = heap.at(current);
    block.next = heap.at(above).next;
    block.nextFree = heap.at(above).nextFree;
    ClearHeader(heap.at(above));
    if (end < T) heap.at(end).previous = current;
  }
}

s32 GetHeapIndexOfBlock(u32 payload) {
  if (payload == 0) return -1;
  CriticalSectionGuard lock(HeapTableLockAddress());
  return guest::Load8(payload - 1);
}

u32 GetHeapBlockSize(u32 payload) {
  if (payload == 0) return 0;
  const u32 h = static_cast<u32>(GetHeapIndexOfBlock(payload));
  CriticalSectionGuard lock(HeapLockAddress(h));
  const u32 base = (*HeapRecords)[h].base;
  // Shifting word 0 drops the kind bits, as 32-bit arithmetic did.
  const u32 next_word = guest::View<HeapBlockHeader>(payload - kHeapUnitSize)->next;
  return base + (next_word << 4) - payload;
}

s32 QueryHeapBlockSize(u32 payload) {
  if (payload == 0) return -1;
  return static_cast<s32>(GetHeapBlockSize(payload));
}

u32 GetLastHeapIndex() { return *HeapCount - 1; }

GUEST_FUNCTION(0x821EDC90, AllocateHeapBlock);
GUEST_FUNCTION(0x821EEDE8, AllocateHeapUnits);
GUEST_FUNCTION(0x821EE688, FreeHeapBlock);
GUEST_FUNCTION(0x821ED6D8, GetLastHeapIndex);

}  // namespace game
