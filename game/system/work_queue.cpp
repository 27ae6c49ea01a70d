#include "game/system/work_queue.h"

#include <cstddef>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(be<u32>, WorkQueueInstance, guest::kDataSegment);

namespace {
WorkQueue* WorkQueueAt(u32 queue) { return guest::View<WorkQueue>(queue); }
WorkItem* Item(u32 item) { return guest::View<WorkItem>(item); }
u32 QueueLockOf(u32 queue) { return queue + offsetof(WorkQueue, lock); }

// Unlinks the item; the caller holds the lock.
bool Unlink(u32 queue, u32 item) {
  WorkQueue* q = WorkQueueAt(queue);
  if (q->first == item) {
    q->first = Item(item)->next.get();
    return true;
  }
  for (u32 at = q->first; at != 0; at = Item(at)->next) {
    if (Item(at)->next == item) {
      Item(at)->next = Item(item)->next.get();
      return true;
    }
  }
  return false;
}
}  // namespace

u32 WorkQueue::Construct(u32 queue, u32 heapIndex) {
  WorkQueue* q = WorkQueueAt(queue);
  q->lock.held = 0;
  q->lock.initialised = 0;
  Mutex::Init(QueueLockOf(queue));
  q = WorkQueueAt(queue);
  q->first = 0;
  q->cursor = 0;
  q->heapIndex = heapIndex;
  *WorkQueueInstance = queue;
  return queue;
}

void WorkQueue::Destruct(u32 queue) {
  *WorkQueueInstance = 0;
  Mutex::Release(QueueLockOf(queue));
}

u32 PostWorkItem(u32 queue, u32 routine, u32 argument, u32 itemOut) {
  const u32 savedHeap = GetThreadHeapIndex();
  SetThreadHeapIndex(WorkQueueAt(queue)->heapIndex);
  const u32 item = OperatorNew(sizeof(WorkItem));
  SetThreadHeapIndex(savedHeap);
  if (item == 0) {
    zix::SystemLog().error("Work queue: no memory for a work item (routine {:08X}, argument {:08X})", routine,
                           argument);
    return 0;
  }
  std::memset(guest::HostAddress(item), 0, sizeof(WorkItem));
  WorkItem* i = Item(item);
  i->routine = routine;
  i->argument = argument;
  if (itemOut != 0) {
    guest::Store32(itemOut, item);
  } else {
    i->autoFree = 1;
  }
  WorkQueue::Append(queue, item);
  return 1;
}

void WorkQueue::Append(u32 queue, u32 item) {
  Mutex::Lock(QueueLockOf(queue));
  WorkQueue* q = WorkQueueAt(queue);
  if (q->first == 0) {
    q->first = item;
    q->cursor = item;
  } else {
    u32 last = q->first;
    while (Item(last)->next != 0) last = Item(last)->next;
    Item(last)->next = item;
    // Items the poster keeps stay listed after they ran; an item appended after the cursor has
    // passed them all is the next to run.
    if (q->cursor == 0) q->cursor = item;
  }
  Mutex::Unlock(QueueLockOf(queue));
}

void WorkQueue::RunNext(u32 queue) {
  const u32 item = WorkQueueAt(queue)->cursor;
  if (item == 0) return;
  // Outside the lock, so that the routine may post further items.
  const u32 result = guest::Call<u32>(Item(item)->routine, static_cast<u32>(Item(item)->argument));
  Mutex::Lock(QueueLockOf(queue));
  WorkItem* i = Item(item);
  const u32 next = i->next;
  i->result = result;
  i->done = 1;
  WorkQueueAt(queue)->cursor = next;
  if (i->autoFree != 0) {
    Unlink(queue, item);
    FreeHeapBlock(item, 1);
  }
  Mutex::Unlock(QueueLockOf(queue));
}

u32 WorkQueue::Remove(u32 queue, u32 item) {
  Mutex::Lock(QueueLockOf(queue));
  const bool found = Unlink(queue, item);
  if (found && WorkQueueAt(queue)->cursor == item) WorkQueueAt(queue)->cursor = Item(item)->next.get();
  Mutex::Unlock(QueueLockOf(queue));
  return found ? 1 : 0;
}

u32 Job::Construct(u32 job) {
  Job* j = guest::View<Job>(job);
  j->classTable = JobTable.address();
  j->done = 0;
  PostWorkItem(*WorkQueueInstance, guest::FunctionAddress(&RunJobItem), job, 0);
  return job;
}

void Job::Destruct(u32 job) { guest::View<Job>(job)->classTable = JobTable.address(); }

u32 RunJobItem(u32 job) {
  if (guest::CallVirtual<u32>(job, Job::kExecuteSlot) == 0) guest::View<Job>(job)->done = 1;
  return 0;
}

GUEST_FUNCTION_AUTO(RunJobItem);
// A job's destructor and Execute belong to the derived job classes.
GUEST_CLASS_TABLE(JobTable, {nullptr, nullptr});

}  // namespace game
