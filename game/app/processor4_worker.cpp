#include "game/app/processor4_worker.h"

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "console/sysapi/time.h"
#include "game/app/game_instance.h"
#include "game/app/game_threads.h"
#include "game/app/startup_objects.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_registry_list.h"
#include "game/system/file_cache_control.h"
#include "game/system/io_services.h"
#include "game/system/thread.h"
#include "game/system/thread_sync.h"
#include "game/system/work_queue.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, Processor4WorkerInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, WorkerSlotTablePtr, guest::kDataSegment);
GUEST_DATA(char[17], Processor4WorkerEventName, guest::kDataSegment, "Processor4Worker");

namespace {

Processor4Worker* Self(u32 worker) { return guest::View<Processor4Worker>(worker); }

constexpr u32 kSleepMs = 2;

void SetFileCacheMode(u32 on) {
  if (const u32 control = *FileCacheControlInstance) FileCacheControl::SetMode(control, on);
}

// Waits until the registry pass has taken over the thread's queued registrations; false when the
// stop request ended the wait (no registry pass comes after the last frame).
bool WaitForRegistryTakeOver(u32 list) {
  if (list != 0) ThreadRegistryList::WaitForFlush(list);
  return IsEngineStopRequested() == 0;
}

}  // namespace

u32 IsAnySlotBusy(u32 table) {
  const WorkerSlotTable* t = guest::View<WorkerSlotTable>(table);
  for (const WorkerSlotRecord& slot : t->slots) {
    if (slot.state == kWorkerSlotBusy) return 1;
  }
  return 0;
}

u32 IsStorageWorkBusy() {
  const u32 table = *WorkerSlotTablePtr;
  if (table == 0) return 0;
  if (IsAnySlotBusy(table) != 0) return 1;
  const u32 flag = guest::View<GlobalGameRecord>(GetGlobalGameRecord())->gameFlag;
  return (flag == 4 || flag == 7 || flag == 8) ? 1 : 0;
}

u32 FileCacheModeFor(u32 now, u32 lastIoStep, u32 busy) {
  if (busy != 0 || lastIoStep == kNoIoStepYet) return 0;
  // The time since the step, modulo 2^32: right across the wrap, and also within the first 3 s of
  // the tick count, where "now - 3000" would wrap to a huge value and turn the cache on at once.
  return now - lastIoStep > kFileCacheIdleMs ? 1 : 0;
}

bool RunProcessor4Pass(u32 list, u32& lastIoStep) {
  if (IsIoServiceBusy() != 0) {
    SetFileCacheMode(0);
    StepIoService();
    lastIoStep = console::sysapi::GetTickCount();
    if (!WaitForRegistryTakeOver(list)) return false;
  }
  if (const u32 queue = *WorkQueueInstance) {
    WorkQueue::RunNext(queue);
    if (!WaitForRegistryTakeOver(list)) return false;
  }
  const u32 now = console::sysapi::GetTickCount();
  SetFileCacheMode(FileCacheModeFor(now, lastIoStep, IsStorageWorkBusy()));
  return true;
}

u32 Processor4Worker::Construct(u32 worker) {
  Processor4Worker* w = Self(worker);
  w->classTable = Processor4WorkerTable.address();
  w->event = console::sysapi::CreateEvent(0, 0, 0, Processor4WorkerEventName.address());
  const u32 start = guest::View<ThreadDescriptor>(ThreadDescriptorAddress(kProcessor4WorkerDescriptor))->startRoutine;
  const u32 handle = console::sysapi::CreateThread(0, kStackSize, start, worker, console::sysapi::kCreateSuspended,
                                                   worker + offsetof(Processor4Worker, threadId));
  Self(worker)->threadHandle = handle;
  if (handle != 0) {
    console::sysapi::SetThreadPriority(handle, kPriority);
    console::sysapi::SetThreadProcessor(handle, kProcessor);
  }
  *Processor4WorkerInstance = worker;
  return worker;
}

void Processor4Worker::Destruct(u32 worker) {
  Self(worker)->classTable = Processor4WorkerTable.address();
  *Processor4WorkerInstance = 0;
  console::sysapi::CloseHandle(Self(worker)->event);
}

void Processor4Worker::DeletingDestructor(u32 worker, u32 flags) {
  Destruct(worker);
  if ((flags & 1) != 0) FreeHeapBlock(worker, 1);
}

u32 Processor4Worker::Run(u32) {
  RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
  SetThreadHeapIndex(0);
  u32 lastIoStep = kNoIoStepYet;
  // Objects this thread makes wait in its own list until the main game thread's registry pass.
  u32 list = AllocateStartupBlock(sizeof(ThreadRegistryList));
  if (list != 0) {
    ThreadRegistryList::Construct(list, 0);
  } else {
    zix::AppLog().error("Processor-4 worker: no room for its registration list; it runs without one");
  }
  zix::AppLog().debug("Processor-4 worker: started");
  u32 passes = 0;
  for (;;) {
    console::sysapi::SleepExResult(kSleepMs, 1);
    if (IsEngineStopRequested() != 0) break;
    if (!RunProcessor4Pass(list, lastIoStep)) break;
    ++passes;
  }
  if (list != 0) ThreadRegistryList::DeletingDestructor(list, 1);
  zix::AppLog().debug("Processor-4 worker: stopped after {} passes", passes);
  return 0;
}

void Processor4Worker::StopAndJoin(u32 worker) {
  Processor4Worker* w = Self(worker);
  if (w->threadHandle == 0) return;
  JoinEngineThread(w->threadHandle, "processor-4 worker");
  Self(worker)->threadHandle = 0;
}

GUEST_FUNCTION_AUTO(Processor4Worker::Run);
GUEST_FUNCTION_AUTO(Processor4Worker::DeletingDestructor);
GUEST_CLASS_TABLE(Processor4WorkerTable, {Processor4Worker::DeletingDestructor});

}  // namespace game
