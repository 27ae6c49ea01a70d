// The sort thread: game code hands it entries of two routines, an argument and a signed key. At the
// next frame boundary the boundary routine of every entry runs on the render thread in the order
// of arrival; during the following frame the sort thread sorts the entries by key and runs their
// sorted routines in key order, beside the game threads. The object also has 32 client slots whose
// workers get calls from the sort thread, the frame boundary and the render thread; nothing fills
// them yet.
#pragma once

#include "game/core/mutex.h"
#include "game/system/thread.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct SortEntry {
  /*0x00*/ be<u32> boundaryRoutine;  // non-zero marks the entry used
  /*0x04*/ be<u32> sortedRoutine;    // 0 = none
  /*0x08*/ be<u32> argument;
  /*0x0C*/ be<s32> key;
};
GUEST_SIZE(SortEntry, 16);

struct SortThread {
  static constexpr u32 kBankEntries = 32;

  /*0x000*/ Thread thread;
  /*0x010*/ be<u32> clientObjects;    // u32[slotCount], 0 = empty slot
  /*0x014*/ be<u32> clientWorkers;    // u32[slotCount]
  /*0x018*/ be<u32> clientLocks;      // critical sections[slotCount]
  /*0x01C*/ be<u32> snapshotBuffers;  // u32[slotCount]
  /*0x020*/ be<u32> slotCount;
  /*0x024*/ be<u32> spare0;
  /*0x028*/ be<u32> addBank;
  /*0x02C*/ be<u32> sortBank;
  /*0x030*/ be<u32> frameCounter;
  /*0x034*/ CriticalSectionStorage clientLock;
  /*0x050*/ CriticalSectionStorage spareLock;
  /*0x06C*/ CriticalSectionStorage bankLocks[2];
  /*0x0A4*/ be<u32> spare1;
  /*0x0A8*/ SortEntry banks[2][kBankEntries];
  /*0x4A8*/ be<u32> spare2;

  // The thread is created suspended from `descriptor`; the middle word is not used.
  static u32 Construct(u32 object, u32 slotCount, u32 ignored, u32 descriptor);
  static void Destruct(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);
  static void AddEntry(u32 object, u32 boundaryRoutine, u32 sortedRoutine, u32 argument, s32 key);
  // Render thread, every registered thread parked.
  static void BetweenFrames(u32 object);
  // The sort thread's pass of one frame: client pass, then the sort pass.
  static void RunPass(u32 object);
  static void RunWorkerFrameCall(u32 pair);
};
GUEST_OFFSET(SortThread, clientLock, 0x034);
GUEST_OFFSET(SortThread, banks, 0x0A8);
GUEST_SIZE(SortThread, 0x4AC);

// The sort thread's start routine; it returns once it finds the engine stop request.
u32 SortThreadMain(u32 object);
// -1, 0 or 1 as key(a) is below, equal to or above key(b).
s32 CompareSortEntryKeys(u32 a, u32 b);

extern guest::Global<be<u32>> SortThreadInstance;
extern guest::ClassTable SortThreadTable;

}  // namespace game
