// A fixed-capacity list of object addresses. Removal only marks a slot, so a walk over the list can
// go on while objects leave it; compaction closes the gaps later, keeping the order.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

struct ObjectList {
  /*0x00*/ be<u32> begin;        // first slot; 0 without storage
  /*0x04*/ be<u32> capacityEnd;  // one past the last slot of the storage
  /*0x08*/ be<u32> end;          // one past the last used slot
  /*0x0C*/ be<u32> dirty;        // 1 while a used slot holds the removed mark

  // What a removed slot holds until the list is compacted.
  static constexpr u32 kRemoved = 0xFFFFFFFF;

  // Empty and without storage.
  static void Init(u32 list);
  // Stores the object at the end when a slot is free; a full list drops it silently.
  static void Append(u32 list, u32 object);
  // Marks the first slot holding the object; an absent object changes nothing.
  static void Remove(u32 list, u32 object);
  static void Compact(u32 list);
  // Deletes what the list holds, then gives it fresh storage for `capacity` objects.
  static void Reset(u32 list, u32 capacity);
  // Empties the list, deleting each object (deleting destructor, flag 1) when `deleteObjects` is set.
  static void Clear(u32 list, u32 deleteObjects);
  static void Destruct(u32 list);

  // The slot holding the object, or 0.
  static u32 Find(u32 list, u32 object);
  u32 Count() const { return (end - begin) / 4; }
};
GUEST_SIZE(ObjectList, 0x10);

}  // namespace game
