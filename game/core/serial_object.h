// Base of objects that carry a 64-bit serial number drawn from the object registry.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct SerialObject {
  /*0x00*/ be<u32> classTable;  // deleting destructor
  /*0x04*/ u8 pad_04[4];
  /*0x08*/ be<u64> serial;
  /*0x10*/ be<u32> listed;      // 1 while the object counts as a member of the registry's serial list
  /*0x14*/ u8 pad_14[4];

  // Class-table slots.
  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kSlotCount = 1;

  static u32 Construct(u32 object, u32 listed);
  static void Destruct(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);
  // Marks the object's entry in the registry's serial list removed.
  static void Unlist(u32 object);
};
GUEST_SIZE(SerialObject, 0x18);

// The next serial of the registry: one more than the last, skipping 0. Safe on any thread.
u64 NextRegistrySerial(u32 registry);

extern guest::ClassTable SerialObjectTable;

}  // namespace game
