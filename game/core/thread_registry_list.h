// Per-thread pending registrations. A worker thread that owns a ThreadRegistryList queues the
// objects it constructs there; the main game thread moves them into the registry at the start of
// the next frame (ObjectRegistry::FlushThreadList), whenever it can take the list's lock.
#pragma once

#include "game/core/mutex.h"
#include "game/core/object_list.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct ThreadRegistryList {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> waiting;        // 1 while the owner waits in WaitForFlush
  /*0x08*/ Mutex lock;             // guards the three pending arrays
  /*0x2C*/ ObjectList pendingDraw;
  /*0x3C*/ ObjectList pendingUpdate;
  /*0x4C*/ ObjectList pendingSerial;
  /*0x5C*/ u8 pad_5C[4];
  /*0x60*/ be<u64> owner;          // console thread id of the creating thread
  /*0x68*/ be<u32> flushedEvent;   // manual-reset, set after every successful flush
  /*0x6C*/ u8 pad_6C[4];

  static constexpr u32 kPendingCapacity = 1000;

  // Publishes the list in `slot` (0-2) for the calling thread; a slot-0 list starts locked by its owner.
  static u32 Construct(u32 list, u32 slot);
  static void Destruct(u32 list);
  static void DeletingDestructor(u32 list, u32 flags);
  // Run by the owner, which holds the lock: lets the main game thread flush, and waits until it has
  // or until the engine stop request is raised.
  static u32 WaitForFlush(u32 list);

  // Queues an object from the owner thread, under the list's lock, so that a flush on the main
  // game thread never meets a half-made append.
  static void Enqueue(u32 list, u32 pendingArrayOffset, u32 object);
  // The list's critical section, entered and left without touching the lock's held flag (the owner
  // of a slot-0 list already holds it; entering is recursive).
  static void EnterLock(u32 list);
  static void LeaveLock(u32 list);
};
GUEST_OFFSET(ThreadRegistryList, lock, 0x08);
GUEST_OFFSET(ThreadRegistryList, owner, 0x60);
GUEST_SIZE(ThreadRegistryList, 0x70);

inline constexpr u32 kPendingListSlots = 3;

struct PendingListThreadIdTable {
  be<u64> ids[kPendingListSlots];  // owner thread ids, 0 = free
};
struct PendingListTable {
  be<u32> slots[kPendingListSlots];  // list addresses, 0 = none
};

extern guest::Global<PendingListThreadIdTable> PendingListThreadIds;
extern guest::Global<PendingListTable> PendingLists;

// The list published for the thread id, or 0.
u32 GetThreadRegistryList(u64 threadId);
// The list published in `slot`, or 0; safe while owner threads publish or withdraw theirs.
u32 GetPendingListInSlot(u32 slot);

extern guest::ClassTable ThreadRegistryListTable;

}  // namespace game
