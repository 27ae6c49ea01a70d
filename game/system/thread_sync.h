// The frame barrier between the game's producer threads and the render thread. Each registered
// thread reports its arrival at the end of its frame and is parked until the render thread
// releases everyone; while all are parked the render thread runs the between-frames callbacks.
//
//   render thread:     ReleaseAll -> replay last frame -> WaitForAll -> RunCallbacks -> ...
//   registered thread: frame's work -> SignalAndWait -> (released) -> next frame's work
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct ThreadSyncEntry {
  /*0x00*/ be<u64> threadId;      // 0 in an empty slot
  /*0x08*/ be<u32> arrivalEvent;  // auto-reset; set by the thread when it arrives
  /*0x0C*/ be<u32> waiting;       // 1 between the thread's arrival and its release
  /*0x10*/ be<u32> releaseEvent;  // auto-reset; set by ReleaseAll
  /*0x14*/ be<u32> active;        // 1 for a registered slot
  /*0x18*/ char arrivalEventName[64];
  /*0x58*/ char releaseEventName[64];
};
GUEST_SIZE(ThreadSyncEntry, 0x98);

struct ThreadSync {
  static constexpr u32 kMaxEntries = 24;
  static constexpr u32 kCallbackSlots = 6;

  /*0x000*/ be<u32> classTable;
  /*0x004*/ u8 lock[28];  // console critical section, without spin count
  /*0x020*/ be<u32> entryCount;
  /*0x024*/ u8 pad_024[4];
  /*0x028*/ ThreadSyncEntry entries[kMaxEntries];
  /*0xE68*/ be<u32> callbackRoutines[kCallbackSlots];  // 0 = empty slot
  /*0xE80*/ be<u32> callbackArguments[kCallbackSlots];

  // Zeroes the entries and callbacks and publishes the manager.
  static u32 Construct(u32 sync);
  static void DeletingDestructor(u32 sync, u32 flags);

  // Registers a thread under a name (address of its text); refused beyond 24 entries.
  static void RegisterThread(u32 sync, u32 threadId, u32 name);
  // The entry of the thread, or 0.
  static u32 FindEntry(u32 sync, u64 threadId);
  // The calling thread's arrival and wait; an unregistered thread (or no manager) returns at once.
  static void SignalAndWait(u32 sync);
  // The calling thread leaves the barrier for good (a thread that is stopping): its entry is no
  // longer waited for, and a WaitForAll already waiting for it goes on. Nothing for an
  // unregistered thread.
  static void LeaveThread(u32 sync);
  // Render thread: returns when every registered thread has arrived since the last call.
  static void WaitForAll(u32 sync);
  // Render thread: releases every registered thread.
  static void ReleaseAll(u32 sync);
  static void SetCallback(u32 sync, u32 routine, u32 argument, u32 slot);
  // Calls every non-empty callback slot, 0 to 5, with its argument.
  static void RunCallbacks(u32 sync);
};
GUEST_OFFSET(ThreadSync, entries, 0x28);
GUEST_SIZE(ThreadSync, 0xE98);

// The program's thread sync manager, 0 when there is none.
extern guest::Global<be<u32>> ThreadSyncInstance;

extern guest::ClassTable ThreadSyncTable;

}  // namespace game
