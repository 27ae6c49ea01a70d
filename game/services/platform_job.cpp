#include "game/services/platform_job.h"

#include <atomic>
#include <cstddef>

#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/app/startup_objects.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, PlatformJobInstance, guest::kDataSegment);

namespace {

PlatformJob* PlatformJobAt(u32 job) { return guest::View<PlatformJob>(job); }

std::atomic_ref<u32> FinishedWord(u32 job) {
  return std::atomic_ref<u32>(*reinterpret_cast<u32*>(guest::HostAddress(job + offsetof(PlatformJob, finished))));
}

}  // namespace

u32 PlatformJob::Construct(u32 job, u32 record) {
  PlatformJob* j = PlatformJobAt(job);
  j->record[0] = guest::Load32(record);
  j->record[1] = guest::Load32(record + 4);
  j->finished = 0;
  j->earlier = *PlatformJobInstance;
  j->base.classTable = PlatformJobTable.address();
  j->base.done = 0;
  *PlatformJobInstance = job;
  // Posted by hand, once the class table is this class's: the worker may run the job before the
  // poster returns. Without a queue (or room for the item) the work runs here.
  const u32 queue = *WorkQueueInstance;
  if (queue == 0 || PostWorkItem(queue, guest::FunctionAddress(&RunJobItem), job, 0) == 0) Execute(job);
  return job;
}

void PlatformJob::DeletingDestructor(u32 job, u32 flags) {
  Job::Destruct(job);
  if ((flags & 1) != 0) FreeHeapBlock(job, 1);
}

u32 PlatformJob::Execute(u32 job) {
  FinishedWord(job).store(1, std::memory_order_release);
  return 1;
}

void StartPlatformJob(u32 record) {
  ThreadHeapScope heap(GetLastHeapIndex());
  const u32 job = AllocateStartupBlock(sizeof(PlatformJob));
  if (job == 0) {
    zix::ServicesLog().error("Platform job: no room for the job of record {{{}, {}}}; not started",
                                  guest::Load32(record), guest::Load32(record + 4));
    return;
  }
  PlatformJob::Construct(job, record);
}

u32 IsPlatformJobIdle() {
  const u32 newest = *PlatformJobInstance;
  if (newest == 0) return 1;
  if (FinishedWord(newest).load(std::memory_order_acquire) == 0) return 0;
  *PlatformJobInstance = 0;
  for (u32 job = newest; job != 0;) {
    const u32 earlier = PlatformJobAt(job)->earlier;
    guest::CallVirtual<void>(job, 0, 1u);
    job = earlier;
  }
  return 1;
}

GUEST_FUNCTION_AUTO(PlatformJob::DeletingDestructor);
GUEST_FUNCTION_AUTO(PlatformJob::Execute);
GUEST_CLASS_TABLE(PlatformJobTable, {PlatformJob::DeletingDestructor, PlatformJob::Execute});

}  // namespace game
