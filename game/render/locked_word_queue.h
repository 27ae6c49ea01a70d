// The deferred release queue: graphics resources that recorded commands may still use are posted
// here from any thread, and the render thread drops them once per pass, after the replay that
// used them: it unbinds every texture, the indices and the vertex streams first, then releases one
// reference per post and frees the arrays posted with them. Nine lists of 1024 entries under one
// lock; posts beyond a list's 1024 entries are kept aside and released in the same pass, never
// dropped.
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct TableSize {
  /*0x00*/ be<u32> rows;
  /*0x04*/ be<u32> columns;
};
GUEST_SIZE(TableSize, 8);

struct LockedWordQueue {
  static constexpr u32 kListCount = 9;
  static constexpr u32 kCapacity = 1024;
  // Lists 0-4 and 8 hold resources, 5 two-level tables, 6 and 7 arrays of resources.
  static constexpr u32 kTableList = 5;
  static constexpr u32 kArrayList6 = 6;
  static constexpr u32 kArrayList7 = 7;

  /*0x00000*/ be<u32> classTable;
  /*0x00004*/ be<u32> lists[kListCount][kCapacity];
  /*0x09004*/ TableSize tableSize5[kCapacity];
  /*0x0B004*/ be<u32> arrayCount6[kCapacity];
  /*0x0C004*/ be<u32> arrayCount7[kCapacity];
  /*0x0D004*/ be<u32> listCount[kListCount];
  /*0x0D028*/ CriticalSectionStorage lock;

  static u32 Construct(u32 queue);
  static void DeletingDestructor(u32 queue, u32 flags);
  static void PushList0(u32 queue, u32 resource);
  static void Push(u32 queue, u32 resource);  // list 2
  static void PushList3(u32 queue, u32 resource);
  static void PushList4(u32 queue, u32 resource);
  static void PushArrayList7(u32 queue, u32 array, u32 count);
  // Entries visited in lists 0-4 and 8.
  static u32 ReleaseSingleLists(u32 queue);
  // Entries visited in lists 5-7.
  static u32 ReleaseArrayLists(u32 queue);
};
GUEST_OFFSET(LockedWordQueue, tableSize5, 0x9004);
GUEST_OFFSET(LockedWordQueue, listCount, 0xD004);
GUEST_SIZE(LockedWordQueue, 0xD044);

// Posts a resource to list 8.
void AppendWordLocked(u32 queue, u32 resource);

extern guest::Global<be<u32>> LockedWordQueueInstance;
extern guest::ClassTable LockedWordQueueTable;

}  // namespace game
