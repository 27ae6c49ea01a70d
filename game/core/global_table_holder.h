// The owner of the global record table's memory: one holder, made once, that reads entry 6005 of a
// pack (a little-endian count after a word that is not read, then the records of four little-endian
// words), converts the records to console byte order into its own area of 128 records and installs
// them as the global record table. Destroying it withdraws the table.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kGlobalTableKey = 6005;
inline constexpr u32 kGlobalTableCapacity = 128;
// The heap the pack entry is loaded into while the holder is built.
inline constexpr u32 kGlobalTableLoadHeap = 47;

struct GlobalTable16Holder {
  /*0x000*/ be<u32> classTable;  // deleting destructor
  /*0x004*/ be<u32> records[kGlobalTableCapacity][4];

  // Publishes the holder, then fills and installs the table from the `size` bytes of pack data at
  // `data` (freed with the pack view when `owns` is 1). Without a usable entry nothing is installed.
  static u32 Construct(u32 holder, u32 data, u32 size, u32 owns);
  static void Destruct(u32 holder);
  static void DeletingDestructor(u32 holder, u32 flags);
};
GUEST_OFFSET(GlobalTable16Holder, records, 0x004);
GUEST_SIZE(GlobalTable16Holder, 0x804);

extern guest::Global<be<u32>> GlobalTable16HolderPtr;
extern guest::ClassTable GlobalTable16HolderTable;

// Makes the holder in `heap` unless one exists; a failed allocation leaves no holder.
void CreateGlobalTable16Holder(u32 heap, u32 data, u32 size, u32 owns);
void DestroyGlobalTable16Holder();

}  // namespace game
