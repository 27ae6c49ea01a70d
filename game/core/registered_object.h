// Bases through which game objects list themselves in the object registry: RegisteredObject in an
// update category (Update once per frame), RegisteredObjectSecondary in a draw category (Draw when
// the category is drawn). On a thread that owns a pending list the object is queued there instead
// and listed at the next frame start.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct RegisteredObject {
  /*0x00*/ be<u32> classTable;  // deleting destructor, Update
  /*0x04*/ be<u32> category;
  /*0x08*/ be<u32> active;      // Update runs only while non-zero
  /*0x0C*/ be<u32> listed;      // 1 while in its category's list

  // Class-table slots.
  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kUpdateSlot = 1;
  static constexpr u32 kSlotCount = 2;

  // Lists the object when `registerNow` is set, or queues it on the calling thread's pending list.
  static u32 Construct(u32 object, u32 category, u32 registerNow);
  static void Destruct(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);
  // A listed object moves to the end of the new category.
  static void SetCategory(u32 object, u32 category);
};
GUEST_SIZE(RegisteredObject, 0x10);

// The same for the draw table; slot 1 of its class table is Draw.
struct RegisteredObjectSecondary {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> category;
  /*0x08*/ be<u32> active;
  /*0x0C*/ be<u32> listed;

  // Class-table slots.
  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kDrawSlot = 1;
  static constexpr u32 kSlotCount = 2;

  static u32 Construct(u32 object, u32 category, u32 registerNow);
  static void Destruct(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);
  static void SetCategory(u32 object, u32 category);
};
GUEST_SIZE(RegisteredObjectSecondary, 0x10);

extern guest::ClassTable RegisteredObjectTable;
extern guest::ClassTable RegisteredObjectSecondaryTable;

}  // namespace game
