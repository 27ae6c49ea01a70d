// The deferred job queue: any thread posts work items (a routine and its argument); one thread,
// the processor-4 worker, runs them one per RunNext call, in the order posted.
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct WorkItem {
  /*0x00*/ be<u32> reserved;
  /*0x04*/ be<u32> result;     // what the routine returned
  /*0x08*/ be<u32> routine;    // called as routine(argument)
  /*0x0C*/ be<u32> argument;
  /*0x10*/ be<u32> autoFree;   // 1 when the queue frees the item after it has run
  /*0x14*/ be<u32> done;       // 1 once the routine has returned
  /*0x18*/ be<u32> reservedLink;
  /*0x1C*/ be<u32> next;
};
GUEST_SIZE(WorkItem, 0x20);

struct WorkQueue {
  /*0x00*/ Mutex lock;          // guards the links, the cursor and the items' result and done words
  /*0x24*/ be<u32> first;
  /*0x28*/ be<u32> cursor;      // the next item to run, 0 when none
  /*0x2C*/ be<u32> heapIndex;   // the heap the items come from

  static u32 Construct(u32 queue, u32 heapIndex);
  // Unpublishes the queue and releases its lock; items still queued are not freed.
  static void Destruct(u32 queue);
  static void Append(u32 queue, u32 item);
  // Runs at most one item.
  static void RunNext(u32 queue);
  // 1 when the item was found and unlinked, else 0.
  static u32 Remove(u32 queue, u32 item);
};
GUEST_SIZE(WorkQueue, 0x30);

// The deferred job queue, 0 when there is none.
extern guest::Global<be<u32>> WorkQueueInstance;

// Queues routine(argument). When `itemOut` is non-zero the item's address is stored there and the
// poster owns the item; otherwise the queue frees it after it has run. 1 when posted, 0 when no
// item could be allocated.
u32 PostWorkItem(u32 queue, u32 routine, u32 argument, u32 itemOut);

// Base of the game's jobs: constructing one posts it to the deferred job queue.
struct Job {
  /*0x00*/ be<u32> classTable;  // deleting destructor, Execute
  /*0x04*/ be<u32> done;        // 1 once Execute has reported the job finished

  static constexpr u32 kExecuteSlot = 1;

  static u32 Construct(u32 job);
  // The end of every derived job's destructor: the object is a Job again.
  static void Destruct(u32 job);
};
GUEST_SIZE(Job, 0x08);

// The work routine of a posted job: runs Execute, which returns 0 when the job is finished.
u32 RunJobItem(u32 job);

extern guest::ClassTable JobTable;

}  // namespace game
