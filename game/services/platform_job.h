// Platform jobs: a two-word record of platform-side work run on the deferred job queue (the
// processor-4 worker). The newest job is published until it has finished; jobs run in the order
// they were started, so once the newest has finished every earlier one has too. The work of each
// record belongs to the platform clients; until they arrive a job finishes as soon as it runs.
#pragma once

#include "game/system/work_queue.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct PlatformJob {
  /*0x00*/ Job base;
  /*0x08*/ be<u32> record[2];
  /*0x10*/ be<u32> finished;  // written by the worker, read by the main game thread
  /*0x14*/ be<u32> earlier;   // the job published before this one, or 0

  static u32 Construct(u32 job, u32 record);
  static void DeletingDestructor(u32 job, u32 flags);
  // Runs the record's work, then marks the job finished. Answers 1 so the queue leaves the job's
  // own done word alone: the main game thread may free the job once it reads it finished.
  static u32 Execute(u32 job);
};
GUEST_SIZE(PlatformJob, 0x18);

extern guest::Global<be<u32>> PlatformJobInstance;
extern guest::ClassTable PlatformJobTable;

// Makes a job in the last heap for the two words at `record` and posts it; without room nothing is
// started (logged).
void StartPlatformJob(u32 record);
// 1 when no job is alive; finished jobs are freed here, on the main game thread.
u32 IsPlatformJobIdle();

}  // namespace game
