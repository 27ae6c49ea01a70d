// The title's allocation hooks for the console libraries: every allocation and free that the
// graphics, audio, cue, online, voice and video libraries make arrives here with a byte size and
// an attribute word (console/sysapi/memory_defaults.h). A route table sends each allocator id to a
// game heap (or the calling thread's current heap) and its physical requests to a physical pool;
// the pools divide a window of physical memory reserved at start-up. Until the first partition
// has finished, everything goes to the platform defaults.
//
// Lock order: the allocator-wide lock, then route locks in ascending id, then pool locks in
// ascending index. A hook call takes one route lock and at most one pool lock.
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Allocator ids 0..254 have a route each; id 255 has one of its own that always keeps the
// default (-1, -1), so a request with it is served like any unrouted id.
inline constexpr u32 kXMemRouteCount = 255;
inline constexpr u32 kXMemRouteSlots = 256;
inline constexpr u32 kXMemPoolSlots = 127;
inline constexpr u32 kXMemWindowEnd = 0x1FC0'0000;
inline constexpr u32 kXMemRegionAlignment = 0x1'0000;
// Protection of the window placeholder and the game block: 64 KiB pages, read-write.
inline constexpr u32 kXMemLargePageProtect = 0x2000'0004;
// The protection argument of a pool's measurement.
inline constexpr u32 kXMemPoolMeasureProtect = 4;

struct XMemRoute {
  /*0x00*/ be<s32> heap;  // -1: the calling thread's current heap
  /*0x04*/ be<s32> pool;  // -1: the pool numbered like the calling thread's current heap
  /*0x08*/ CriticalSectionStorage lock;
};
GUEST_OFFSET(XMemRoute, lock, 0x08);
GUEST_SIZE(XMemRoute, 0x24);

struct XMemPool {
  /*0x00*/ be<u32> enabled;
  /*0x04*/ be<u32> start;  // physical addresses; [start, end)
  /*0x08*/ be<u32> end;
  /*0x0C*/ CriticalSectionStorage lock;
};
GUEST_OFFSET(XMemPool, lock, 0x0C);
GUEST_SIZE(XMemPool, 0x28);

struct XMemState {
  /*0x00*/ be<u32> windowStart;
  /*0x04*/ be<u32> windowEnd;
  /*0x08*/ be<u32> windowSize;
  /*0x0C*/ be<u32> poolCount;
  /*0x10*/ be<u32> configWord;
  /*0x14*/ be<u32> ready;  // read without a lock by the hooks: accessed atomically
  // The game block as handed out: frees of blocks outside it and the window go to the defaults.
  /*0x18*/ be<u32> gameBlock;
  /*0x1C*/ be<u32> gameBlockSize;
  /*0x20*/ CriticalSectionStorage lock;  // allocator-wide, recursive
};
GUEST_OFFSET(XMemState, ready, 0x14);
GUEST_SIZE(XMemState, 0x3C);

// The set-up record: eleven words, of which these five are read.
struct XMemConfig {
  /*0x00*/ be<u32> fileCacheBytes;
  /*0x04*/ be<u32> word2;
  /*0x08*/ be<u32> poolCount;
  /*0x0C*/ be<u32> word4;
  /*0x10*/ be<u32> word5;
  /*0x14*/ be<u32> windowBytes;
  /*0x18*/ be<u32> gameBlockBytes;
  /*0x1C*/ be<u32> word8;
  /*0x20*/ be<u32> configWord;
  /*0x24*/ be<u32> word10;
  /*0x28*/ be<u32> word11;
};
GUEST_OFFSET(XMemConfig, windowBytes, 0x14);
GUEST_OFFSET(XMemConfig, configWord, 0x20);
GUEST_SIZE(XMemConfig, 44);

struct XMemRouteRecord {
  /*0x00*/ be<u32> allocatorId;
  /*0x04*/ be<s32> heap;
  /*0x08*/ be<s32> pool;
};
GUEST_SIZE(XMemRouteRecord, 12);

struct XMemGameBlock {
  /*0x00*/ be<u32> base;
  /*0x04*/ be<u32> size;
  /*0x08*/ be<u32> zero0;
  /*0x0C*/ be<u32> zero1;
};
GUEST_SIZE(XMemGameBlock, 16);

extern guest::Global<XMemRoute[kXMemRouteSlots]> XMemRoutes;
extern guest::Global<XMemPool[kXMemPoolSlots]> XMemPools;
extern guest::Global<XMemState> XMemAllocatorState;

// The hooks. 0 when nothing fits; a free of 0 does nothing.
u32 XMemAlloc(u32 size, u32 attributes);
void XMemFree(u32 address, u32 attributes);
u32 XMemSize(u32 address, u32 attributes);

// Runs once at start-up: routes, file cache, window and game block. Returns 1. Stops the title
// when the window cannot be reserved or not even 64 KiB of game block fits.
u32 XMemInitialize(u32 config, u32 game_block, u32 records, u32 record_count);
// Divides the window by the 48 sizes (KiB; 0 none; negative: the rest, and the end). 1, or 0
// with nothing changed and the reason logged when the pools would pass the window's end.
u32 XMemPartitionPools(u32 sizes);
// The same for pools k and above, `sizes` starting with pool k's; checked like the partition.
u32 XMemRepartitionPools(u32 sizes, u32 k);

u32 XMemGetPool(u32 pool);
void XMemLockAllPools();
void XMemUnlockAllPools();
u32 XMemResetPool(u32 pool_record);
void XMemInitPool(u32 pool_record);
u32 XMemFindPoolOfAddress(u32 address);
// The largest block, in 64 KiB steps and at most 481 MiB, that a physical allocation could get
// (anywhere, or inside [low, high)); written to the first word of `result`.
void XMemMeasureLargestFree(u32 protect, u32 result);
void XMemMeasureLargestFreeInRange(u32 low, u32 high, u32 protect, u32 result);
void XMemMeasurePoolLargestFree(u32 pool, u32 result);
u32 XMemGetConfigWord();
void XMemSetConfigWord(u32 value);
u32 XMemPhysicalAlignment(u32 attributes);

}  // namespace game
