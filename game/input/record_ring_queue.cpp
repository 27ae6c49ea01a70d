#include "game/input/record_ring_queue.h"

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

RecordRingQueue* RecordRingQueueAt(u32 queue) { return guest::View<RecordRingQueue>(queue); }

// Index `i` of the ring; 0 in a queue without room, which never holds a record anyway.
u32 Wrap(u32 i, u32 capacity) { return capacity == 0 ? 0 : i % capacity; }

u32 Slot(const RecordRingQueue* q, u32 index) { return q->records + index * q->stride; }

}  // namespace

void RecordRingQueue::Construct(u32 queue, u32 records, u32 capacity, u32 stride) {
  ValueRecordBase::Construct(queue);
  RecordRingQueue* q = RecordRingQueueAt(queue);
  q->records = records;
  q->stride = stride;
  q->capacity = capacity;
  q->count = 0;
  q->tail = 0;
  q->head = 0;
  q->base.classTable = RecordRingQueueTable.address();
}

void RecordRingQueue::Destruct(u32 queue) { ValueRecordBase::Destruct(queue); }

u32 RecordRingQueue::DeletingDestructor(u32 queue, u32 flags) {
  Destruct(queue);
  if ((flags & 1) != 0) FreeHeapBlock(queue, 1);
  return queue;
}

void RecordRingQueue::Push(u32 queue, u32 record) {
  RecordRingQueue* q = RecordRingQueueAt(queue);
  if (!(q->count < q->capacity)) return;
  CopyMemory(Slot(q, q->tail), record, q->stride);
  q->tail = Wrap(q->tail + 1, q->capacity);
  q->count = q->count + 1;
}

u32 RecordRingQueue::Front(u32 queue) {
  const RecordRingQueue* q = RecordRingQueueAt(queue);
  return q->count != 0 ? Slot(q, q->head) : 0;
}

void RecordRingQueue::Pop(u32 queue) {
  RecordRingQueue* q = RecordRingQueueAt(queue);
  if (q->count == 0) return;
  q->count = q->count - 1;
  q->head = Wrap(q->head + 1, q->capacity);
}

u32 RecordRingQueue::At(u32 queue, u32 index) {
  const RecordRingQueue* q = RecordRingQueueAt(queue);
  return index < q->count ? Slot(q, Wrap(q->head + index, q->capacity)) : 0;
}

GUEST_FUNCTION_AUTO(RecordRingQueue::DeletingDestructor);
GUEST_CLASS_TABLE(RecordRingQueueTable, {RecordRingQueue::DeletingDestructor});

}  // namespace game
