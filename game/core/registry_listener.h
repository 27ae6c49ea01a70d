// Base of objects the object registry calls at the start, middle and end of its frame pass.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct RegistryListener {
  /*0x00*/ be<u32> classTable;  // deleting destructor, OnUpdateBegin, OnUpdateEnd, OnFrameEnd

  // Appends the listener to the registry's listeners (dropped when they are full).
  static u32 Construct(u32 listener);
  // Leaves the registry's listeners, when a registry still exists.
  static void Destruct(u32 listener);
  static void DeletingDestructor(u32 listener, u32 flags);
  // The base's frame operations do nothing; listeners override the ones they need.
  static void OnFrameStep(u32 listener);
};
GUEST_SIZE(RegistryListener, 0x04);

extern guest::ClassTable RegistryListenerTable;

}  // namespace game
