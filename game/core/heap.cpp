#include "game/core/heap.h"

#include "game/core/allocation_context.h"
#include "game/core/critical_section_guard.h"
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
  u32 base;
  u32 units;  // T: the index just past the heap's end

  explicit Heap(u32 heap) {
    const HeapRecord& record = (*HeapRecords)[heap];
    base = record.base;
    units = (record.end - base) / kHeapUnitSize;
  }

  HeapBlockHeader& at(u32 index) const { return *guest::View<HeapBlockHeader>(base + index * kHeapUnitSize); }
  u32 next(u32 index) const { return at(index).next & kHeapIndexMask; }
  u32 payload(u32 index) const { return base + (index + 1) * kHeapUnitSize; }
  u32 indexOf(u32 payload) const { return (payload - base) / kHeapUnitSize - 1; }
};

void SetKind(HeapBlockHeader& header, u32 kind) {
  header.next = (header.next & kHeapIndexMask) | (kind << kHeapBlockKindShift);
}

void ClearHeader(HeapBlockHeader& header) { header = HeapBlockHeader{}; }

// First fit over the free list of heap `h`, whose lock the caller holds.
u32 AllocateBottomUpLocked(u32 h, u32 units, u32 kind) {
  const Heap heap(h);
  const u32 T = heap.units;
  if (T == 0) return 0;  // an empty heap has no headers to walk

  u32 holder = 0;  // the header whose free link points at the block: first the sentinel
  u32 i = heap.at(0).nextFree;
  while (true) {
    if (i >= T) return 0;
    if (heap.next(i) - i - 1 >= units) break;
    holder = i;
    i = heap.at(i).nextFree;
  }

  HeapBlockHeader& block = heap.at(i);
  const u32 next = heap.next(i);
  if (next - i - 1 == units) {
    heap.at(holder).nextFree = block.nextFree;
    block.nextFree = 0;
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
  }
  block.heapIndex = h;
  SetKind(block, kind);
  return heap.payload(i);
}

}  // namespace

void FormatHeap(u32 base, u32 end) {
  if (base == end) return;
  const u32 T = (end - base) / kHeapUnitSize;
  auto* headers = guest::View<HeapBlockHeader>(base);
  headers[0] = HeapBlockHeader{1, 0, 1, 0};
  // A heap of a single unit holds only its sentinel, which then names T as its first block and as
  // its first free block; a header at index 1 would lie past the heap's end.
  if (T >= 2) headers[1] = HeapBlockHeader{T, 0, T, 0};
}

u32 AllocateHeapBlock(u32 size, u32 kind) {
  const u32 h = GetThreadHeapIndex();
  CriticalSectionGuard lock(HeapLockAddress(h));
  if (size == 0) return 0;
  return AllocateBottomUpLocked(h, HeapUnitsForBytes(size), kind);
}

u32 AllocateHeapUnits(u32 units, u32 kind) {
  const u32 h = GetThreadHeapIndex();
  CriticalSectionGuard lock(HeapLockAddress(h));
  if (GetThreadAllocationDirection() == 1) return AllocateHeapUnitsFromTop(units, kind);
  return AllocateBottomUpLocked(h, units, kind);
}

u32 AllocateHeapUnitsFromTop(u32 units, u32 kind) {
  const u32 h = GetThreadHeapIndex();
  CriticalSectionGuard lock(HeapLockAddress(h));
  const Heap heap(h);
  const u32 T = heap.units;
  if (T == 0) return 0;

  u32 i = heap.at(0).nextFree;
  if (i >= T) return 0;
  while (heap.at(i).nextFree < T) i = heap.at(i).nextFree;

  // Downward from the highest free block through every block, free or not.
  u32 next;
  while (true) {
    next = heap.next(i);
    const s64 available = static_cast<s64>(next) - i - 1 - (next == T ? 1 : 0);
    if (heap.at(i).nextFree != 0 && available >= static_cast<s64>(units)) {
      if (available == static_cast<s64>(units)) {
        // The whole block, spare unit included. Its free-list predecessor lies below it.
        HeapBlockHeader& block = heap.at(i);
        u32 p = block.previous;
        while (p != 0 && heap.at(p).nextFree != i) p = heap.at(p).previous;
        heap.at(p).nextFree = block.nextFree;
        block.nextFree = 0;
        block.heapIndex = h;
        SetKind(block, kind);
        return heap.payload(i);
      }
      break;
    }
    if (heap.at(i).previous == 0) return 0;
    i = heap.at(i).previous;
  }

  // Cut from the top; the free block keeps its place in the free list.
  const u32 n = next - units - 1 - (next == T ? 1 : 0);
  heap.at(n) = HeapBlockHeader{next | (kind << kHeapBlockKindShift), i, 0, h};
  heap.at(i).next = n;
  if (next < T) heap.at(next).previous = n;
  return heap.payload(n);
}

u32 AllocateHeapBlockAligned(u32 size, u32 alignment, u32 kind) {
  const u32 h = GetThreadHeapIndex();
  CriticalSectionGuard lock(HeapLockAddress(h));
  if (size == 0) return 0;
  const u32 alignment_units = HeapUnitsForBytes(alignment);
  // Both counts are at most 2^28, so the sum cannot wrap.
  const u32 payload = AllocateHeapUnits(alignment_units + HeapUnitsForBytes(size), kind);
  if (payload == 0) return 0;
  return AlignHeapBlock(payload, alignment_units);
}

u32 AlignHeapBlock(u32 payload, u32 alignment_units) {
  const u64 step = static_cast<u64>(alignment_units) * kHeapUnitSize;
  if (alignment_units == 0 || payload % step == 0) return payload;
  const u32 aligned = static_cast<u32>((payload + step - 1) / step * step);

  const u32 h = guest::View<HeapBlockHeader>(payload - kHeapUnitSize)->heapIndex;
  const Heap heap(h);
  const u32 old_index = heap.indexOf(payload);
  const u32 index = heap.indexOf(aligned);
  const HeapBlockHeader old = heap.at(old_index);
  heap.at(index) = HeapBlockHeader{old.next, old.previous, old.nextFree, h};

  // The gap below the new header becomes part of the previous block (possibly the sentinel).
  HeapBlockHeader& previous = heap.at(old.previous);
  previous.next = (previous.next & ~kHeapIndexMask) | index;
  const u32 next = old.next & kHeapIndexMask;
  if (next < heap.units) heap.at(next).previous = index;
  return aligned;
}

void FreeHeapBlock(u32 payload, u32 /*kind*/) { ReleaseHeapBlock(payload); }

void ReleaseHeapBlock(u32 payload) {
  if (payload == 0) return;
  const u32 h = static_cast<u32>(GetHeapIndexOfBlock(payload));
  CriticalSectionGuard lock(HeapLockAddress(h));
  const Heap heap(h);
  const u32 T = heap.units;
  const u32 i = heap.indexOf(payload);

  u32 current = i;
  const u32 p = heap.at(i).previous;
  if (p != 0 && heap.at(p).nextFree != 0) {
    // The free block below absorbs this one and keeps its place in the free list.
    const u32 next = heap.next(i);
    heap.at(p).next = heap.at(i).next;
    if (next < T) heap.at(next).previous = p;
    ClearHeader(heap.at(i));
    current = p;
  } else {
    // Into the free list in address order.
    u32 holder = 0;
    const u32 first = heap.at(0).nextFree;
    if (first < i) {
      holder = first;
      while (heap.at(holder).nextFree < i) holder = heap.at(holder).nextFree;
    }
    heap.at(i).nextFree = heap.at(holder).nextFree;
    heap.at(holder).nextFree = i;
  }

  const u32 next = heap.next(current);
  if (next < T && heap.at(next).nextFree != 0) {
    HeapBlockHeader& block = heap.at(current);
    const u32 after = heap.next(next);
    block.next = heap.at(next).next;
    block.nextFree = heap.at(next).nextFree;
    ClearHeader(heap.at(next));
    if (after < T) heap.at(after).previous = current;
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
