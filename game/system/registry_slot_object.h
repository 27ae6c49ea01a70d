// Small system-layer services: an object that holds a numbered draw-category slot of the object
// registry for as long as it lives, and the header of the 256-bucket tables that screen classes
// embed.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

// Installed as the handler of draw category `slot` when made with install 1; installing it deletes
// the handler the slot held before. Derived classes supply the handler's draw operation.
struct RegistrySlotObject {
  /*0x00*/ be<u32> classTable;  // deleting destructor
  /*0x04*/ be<u32> slot;
  /*0x08*/ be<u32> active;
  /*0x0C*/ be<u32> install;

  static u32 Construct(u32 object, u32 slot, u32 install);
  // Empties the slot when the object was made with install 1.
  static void Destruct(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);
};
GUEST_SIZE(RegistrySlotObject, 0x10);

extern guest::ClassTable RegistrySlotObjectTable;

inline constexpr u32 kBucketCount = 256;

struct BucketTableHeader {
  /*0x00*/ be<u32> first;
  /*0x04*/ be<u32> second;
  /*0x08*/ be<u32> third;  // 48
  /*0x0C*/ be<u32> buckets[kBucketCount];
};
GUEST_SIZE(BucketTableHeader, 0x40C);

void InitBucketTableHeader(u32 header);

}  // namespace game
