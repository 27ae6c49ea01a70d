// The base of small value records: a class with a class table and nothing else, so embedding one
// costs one word. Records built on it keep its table unless they bring their own.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct ValueRecordBase {
  /*0x00*/ be<u32> classTable;  // deleting destructor

  static void Construct(u32 record);
  // Puts the base's table back; nothing else.
  static void Destruct(u32 record);
  static void DeletingDestructor(u32 record, u32 flags);
};
GUEST_SIZE(ValueRecordBase, 0x04);

extern guest::ClassTable ValueRecordBaseTable;

}  // namespace game
