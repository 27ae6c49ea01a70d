// The global sub-object owner: a registry listener that owns one service task and starts it with a 0/1
// value on request. Screens start the task, poll whether it has finished and read its outcome;
// code of many areas gives the task its service call through CallGlobalServiceIfPresent. The
// start-up's bring-up step creates the owner; making it also disposes of the loader thread's
// record, whose start-up file has been taken over by then.
#pragma once

#include "game/core/registry_listener.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct GlobalSubObjectOwner {
  /*0x00*/ RegistryListener base;
  /*0x04*/ be<u32> currentValue;  // the value of the last start
  /*0x08*/ be<u32> flagA;
  /*0x0C*/ be<u32> spareA;
  /*0x10*/ be<u32> entryHolder;
  /*0x14*/ be<u32> entryKey;
  /*0x18*/ be<u32> activeObject;
  /*0x1C*/ be<u32> ownedArray;
  /*0x20*/ be<u32> flagB;
  /*0x24*/ be<u32> flagC;
  /*0x28*/ be<u32> spareB;
  /*0x2C*/ be<u32> wordD;
  /*0x30*/ be<u32> wordE;
  /*0x34*/ be<u32> task;          // ServiceTaskObject
  /*0x38*/ be<u32> secondObject;
  /*0x3C*/ be<u32> pendingTask;   // the task while a started run is outstanding, else 0

  // The heap the service task is made in.
  static constexpr u32 kTaskHeap = 9;

  static u32 Construct(u32 owner);
  // The task is a registered object of its own: the registry's teardown deletes it.
  static void Destruct(u32 owner);
  static void DeletingDestructor(u32 owner, u32 flags);
  // A repeated start of a run still outstanding is ignored; otherwise the task starts a new run.
  static void Start(u32 owner, u32 value);
  // 0 when the pending task's status is 5, 1 when it is 0 (no outcome yet), 2 otherwise; an owner
  // without a pending task answers 1 (nothing started).
  static u32 GetPhase(u32 owner);
};
GUEST_OFFSET(GlobalSubObjectOwner, task, 0x34);
GUEST_OFFSET(GlobalSubObjectOwner, pendingTask, 0x3C);
GUEST_SIZE(GlobalSubObjectOwner, 0x40);

// The owner, 0 while there is none.
extern guest::Global<be<u32>> GlobalSubObjectOwnerInstance;
extern guest::ClassTable GlobalSubObjectOwnerTable;

// Allocates the owner in the current heap, constructs it and publishes it (0 without room).
void CreateGlobalSubObjectOwner();
// Start on the owner; without an owner nothing starts (logged once). Always 1.
u32 StartGlobalSubObject(u32 value);
// 0 without an owner; 1 with no pending task; else whether the pending task has finished.
u32 CheckGlobalSubObjectReady();
// Gives the owner's task (and second object) their service call: 1, or 0 without an owner.
u32 CallGlobalServiceIfPresent(u32 value);

}  // namespace game
