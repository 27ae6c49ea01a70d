// The game heaps: fixed stretches of console memory split into blocks, each block (free or
// allocated) behind a 16-byte header. Sizes and positions inside a heap are counted in 16-byte
// units from its base; a heap of T units ends at index T.
//
// Allocation takes the calling thread's current heap and direction (allocation_context.h); every
// operation holds that heap's lock, release holds the lock of the block's own heap. A result of 0
// means no memory; nothing is logged.
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kHeapUnitSize = 16;
// Heap records and heap locks exist for this many heap indices.
inline constexpr u32 kHeapRecordCount = 64;

// Word 0 of a block header: the kind in the top four bits, the next block's index below them.
inline constexpr u32 kHeapIndexMask = 0x0FFF'FFFF;
inline constexpr u32 kHeapBlockKindShift = 28;

// The block kinds the allocation entry points give; other callers pass 0. Stored, never checked.
enum HeapBlockKind : u32 {
  kHeapBlockObject = 1,
  kHeapBlockArray = 2,
};

struct HeapRecord {
  /*0x00*/ be<u32> base;  // the heap's sentinel header
  /*0x04*/ be<u32> end;
  /*0x08*/ be<u32> creationBase;
  /*0x0C*/ be<u32> creationEnd;
  /*0x10*/ be<u32> reserved;  // -1 once initialised; nothing reads it
  /*0x14*/ be<u32> enabled;
  /*0x18*/ be<u32> regionIndex;
  /*0x1C*/ char name[8];  // at most 7 characters, zero-padded
};
GUEST_OFFSET(HeapRecord, enabled, 0x14);
GUEST_OFFSET(HeapRecord, name, 0x1C);
GUEST_SIZE(HeapRecord, 0x24);

struct HeapBlockHeader {
  // Kind in bits 28-31; index of the next block's header (T for the heap's last block).
  /*0x00*/ be<u32> next;
  // Index of the previous block's header; 0 for the first block after the sentinel.
  /*0x04*/ be<u32> previous;
  // Free block: index of the next free block in address order, or T. Allocated block: 0.
  /*0x08*/ be<u32> nextFree;
  // Allocated block: its heap index (the low byte is the byte just before the payload).
  /*0x0C*/ be<u32> heapIndex;
};
GUEST_SIZE(HeapBlockHeader, 16);

extern guest::Global<HeapRecord[kHeapRecordCount]> HeapRecords;
// Heap indices 0 to HeapCount - 1 exist.
extern guest::Global<be<u32>> HeapCount;
// One recursive critical section per possible heap index.
extern guest::Global<CriticalSectionStorage[kHeapRecordCount]> HeapLocks;
// Guards the heap records' names and layout, the block-to-heap mapping and thread registration.
extern guest::Global<CriticalSectionStorage> HeapTableLock;

// Console addresses of the locks, for entering them.
u32 HeapLockAddress(u32 heap);
u32 HeapTableLockAddress();

// (bytes + 15) / 16 without 32-bit wrap-around: a size near 4 GiB asks for 0x10000000 units,
// which no heap can give, rather than for none.
constexpr u32 HeapUnitsForBytes(u32 bytes) { return static_cast<u32>((static_cast<u64>(bytes) + 15) / 16); }

// Gives [base, end) the shape of a new heap: the sentinel and one free block after it.
// An empty heap (base = end) gets no headers.
void FormatHeap(u32 base, u32 end);

// First fit from the bottom of the current heap. 0 for size 0 or when nothing fits.
u32 AllocateHeapBlock(u32 size, u32 kind);
// From the top when the calling thread allocates top-down (direction 1), else first fit from the
// bottom. A request of 0 units is served like any other.
u32 AllocateHeapUnits(u32 units, u32 kind);
// Cut from the top of the highest free block that fits; one spare unit is kept at the heap's end.
u32 AllocateHeapUnitsFromTop(u32 units, u32 kind);
// A payload aligned to `alignment` bytes (rounded up to whole units), in the thread's direction.
u32 AllocateHeapBlockAligned(u32 size, u32 alignment, u32 kind);
// The same two for a heap and direction the caller has already read from its allocation context:
// the allocation entry points read both at once.
u32 AllocateHeapBlockIn(u32 heap, u32 size, u32 kind);
u32 AllocateHeapUnitsIn(u32 heap, u32 direction, u32 units, u32 kind);
// Moves the block's header up so its payload is aligned to `alignment_units` units; the gap joins
// the previous block. Returns the aligned payload.
u32 AlignHeapBlock(u32 payload, u32 alignment_units);

// Returns a block to its own heap, merging free neighbours; 0 does nothing. The kind is not used.
void FreeHeapBlock(u32 payload, u32 kind);
void ReleaseHeapBlock(u32 payload);

// The heap index stored before the payload (0-255); -1 for 0.
s32 GetHeapIndexOfBlock(u32 payload);
// Bytes from the payload to the next block's header; 0 for 0.
u32 GetHeapBlockSize(u32 payload);
// GetHeapBlockSize, or -1 for 0.
s32 QueryHeapBlockSize(u32 payload);
u32 GetLastHeapIndex();

// Each heap keeps a host-side index of its free blocks beside the headers, so that finding the
// first fit does not walk every free block. With checking on, every heap operation ends by
// comparing the index with the headers' free list, and a difference stops the title. On in builds
// with QUORLAN_HEAP_CHECKS (the asan preset) and in the game's tests.
#ifdef QUORLAN_HEAP_CHECKS
inline constexpr bool kHeapIndexCheckDefault = true;
#else
inline constexpr bool kHeapIndexCheckDefault = false;
#endif
void SetHeapIndexChecking(bool on);
bool HeapIndexChecking();

}  // namespace game
