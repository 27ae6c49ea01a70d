// zlib's memory on the console heaps: the inflate state from two static pool blocks, everything
// else (the window) from the zlib heap.
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"

namespace game {

// Bytes of the host zlib's inflate state: the one allocation of that size that inflate makes,
// measured once at start-up. The pool serves requests of exactly this size.
u32 InflateStateSize();

// Console address of items × size bytes: a free pool block for the inflate state, else a block of
// kind 0 from the zlib heap; 0 when there is no room.
u32 ZlibAllocCallback(u32 opaque, u32 items, u32 size);
// Gives back what ZlibAllocCallback returned (a pool block, or a heap block); nothing for 0.
void ZlibFreeCallback(u32 opaque, u32 address);

// The heap path of the two callbacks: allocates on the zlib heap in the calling thread's direction
// and restores the thread's heap; frees with FreeHeapBlock(address, 0).
u32 ZlibHeapAlloc(u32 opaque, u32 items, u32 size);
void ZlibHeapFree(u32 opaque, u32 address);

// Selects the heap that zlib's non-pool allocations come from.
void SetZlibHeapIndex(u32 index);
u32 GetZlibHeapIndex();

// Guards the pool's two in-use words. Made by its static initialiser, which also registers
// ReleaseZlibPoolLock to run at exit (it lets an outstanding lock go and clears the initialised
// flag; the critical section itself stays).
extern guest::Global<Mutex> ZlibPoolLock;
void InitZlibPoolLock();
void ReleaseZlibPoolLock();

// The two pool blocks (tests check which block an allocation took).
u32 ZlibStatePoolBlock(u32 which);

}  // namespace game
