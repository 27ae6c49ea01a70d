// A first-in first-out queue of fixed-size records over an array its owner supplies, holding at
// most `capacity` records; a push into a full queue is dropped.
#pragma once

#include "game/core/value_record_base.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct RecordRingQueue {
  /*0x00*/ ValueRecordBase base;
  /*0x04*/ be<u32> records;  // the owner's array
  /*0x08*/ be<u32> stride;   // bytes per record
  /*0x0C*/ be<u32> capacity;
  /*0x10*/ be<u32> count;
  /*0x14*/ be<u32> tail;  // where the next record goes
  /*0x18*/ be<u32> head;  // the oldest record

  // A queue of capacity 0 holds nothing: every push is dropped.
  static void Construct(u32 queue, u32 records, u32 capacity, u32 stride);
  static void Destruct(u32 queue);
  static u32 DeletingDestructor(u32 queue, u32 flags);
  static void Push(u32 queue, u32 record);
  static u32 Front(u32 queue);  // 0 when empty
  static void Pop(u32 queue);
  static u32 At(u32 queue, u32 index);  // from the oldest; 0 unless index < count
};
GUEST_OFFSET(RecordRingQueue, records, 0x04);
GUEST_OFFSET(RecordRingQueue, head, 0x18);
GUEST_SIZE(RecordRingQueue, 28);

extern guest::ClassTable RecordRingQueueTable;

}  // namespace game
