// The program-wide owner of the service task that screens start with a 0/1 value and poll until it
// has finished. Only its layout and the readiness test are here so far; whoever creates the owner
// publishes it in GlobalSubObjectOwnerInstance.
#pragma once

#include "game/core/registry_listener.h"
#include "runtime/base/types.h"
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
};
GUEST_OFFSET(GlobalSubObjectOwner, task, 0x34);
GUEST_OFFSET(GlobalSubObjectOwner, pendingTask, 0x3C);
GUEST_SIZE(GlobalSubObjectOwner, 0x40);

// The owner, 0 while there is none.
extern guest::Global<be<u32>> GlobalSubObjectOwnerInstance;

// 0 without the owner; 1 when no run is outstanding or the outstanding one has finished; else 0.
u32 CheckGlobalSubObjectReady();

}  // namespace game
