// The online framework's 20-byte record that screens embed (the title screen has one): a class
// table and four words, all zero until the framework fills them.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct NetEmbeddedRecord {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> words[4];

  static void Construct(u32 record);
  static void Destruct(u32 record);
  static void DeletingDestructor(u32 record, u32 flags);
};
GUEST_SIZE(NetEmbeddedRecord, 20);

extern guest::ClassTable NetEmbeddedRecordTable;

}  // namespace game
