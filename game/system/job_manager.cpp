#include "game/system/job_manager.h"

#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "game/system/thread_sync.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(be<u32>, JobManagerInstance, guest::kDataSegment);

namespace {

// Worker arrays past this size do not fit the console's address space; asking for the most
// bytes there are makes the allocation fail.
constexpr u32 kMaxWorkerCount = 0x40000000;

JobManager* Manager(u32 manager) { return guest::View<JobManager>(manager); }
EngineWorker* Worker(u32 worker) { return guest::View<EngineWorker>(worker); }
u32 WorkerAt(u32 manager, u32 index) { return guest::Load32(Manager(manager)->workers + 4 * index); }

// A manual-reset event named after the worker (the console image's name formats are not
// available; these say whose event it is).
u32 CreateWorkerEvent(const char* pattern, u32 index) {
  guest::StackFrame frame;
  const u32 name = frame.Alloc(32);
  char* text = guest::View<char>(name);
  *fmt::format_to_n(text, 31, fmt::runtime(pattern), index).out = '\0';
  return console::sysapi::CreateEvent(0, 1, 0, name);
}

}  // namespace

u32 CreateJobManager(u32 workerCount, u32 beginHook, u32 endHook, u32 inlineFlag) {
  const u32 manager = OperatorNew(sizeof(JobManager));
  if (manager == 0) return 0;
  return JobManager::Construct(manager, workerCount, beginHook, endHook, inlineFlag);
}

u32 JobManager::Construct(u32 manager, u32 workerCount, u32 beginHook, u32 endHook, u32 inlineFlag) {
  JobManager* m = Manager(manager);
  m->classTable = JobManagerTable.address();
  const u32 workers = OperatorNewArray(workerCount < kMaxWorkerCount ? workerCount * 4 : 0xFFFFFFFF);
  if (workers != 0) {
    for (u32 i = 0; i < workerCount; ++i) guest::Store32(workers + 4 * i, 0);
  } else {
    zix::SystemLog().error("Job manager: no memory for {} workers", workerCount);
  }
  m = Manager(manager);
  m->workers = workers;
  // Without an array the manager has no slots, so no walk reads one.
  m->workerCount = workers != 0 ? workerCount : 0;
  m->inlineFlag = inlineFlag;
  m->beginHook = beginHook;
  m->endHook = endHook;
  *JobManagerInstance = manager;
  return manager;
}

void JobManager::Destruct(u32 manager) {
  Manager(manager)->classTable = JobManagerTable.address();
  if (const u32 workers = Manager(manager)->workers) FreeHeapBlock(workers, 2);
  Manager(manager)->workers = 0;
}

void JobManager::DeletingDestructor(u32 manager, u32 flags) {
  Destruct(manager);
  if ((flags & 1) != 0) OperatorDelete(manager);
}

void JobManager::SetWorker(u32 manager, u32 worker) {
  const u32 index = Worker(worker)->workerIndex;
  if (index >= Manager(manager)->workerCount) {
    zix::SystemLog().error("Job manager: worker index {} is beyond its {} slots", index,
                           static_cast<u32>(Manager(manager)->workerCount));
    return;
  }
  guest::Store32(Manager(manager)->workers + 4 * index, worker);
}

u32 JobManager::BeginCategory(u32 manager, u32 category, u32 workerIndex) {
  return guest::Call<u32>(Manager(manager)->beginHook, category, workerIndex);
}

u32 JobManager::EndCategory(u32 manager, u32 category, u32 workerIndex) {
  return guest::Call<u32>(Manager(manager)->endHook, category, workerIndex);
}

void JobManager::StartWorkers(u32 manager) {
  for (u32 i = 0, count = Manager(manager)->workerCount; i < count; ++i) {
    const u32 worker = WorkerAt(manager, i);
    if (worker != 0 && Worker(worker)->inlineFlag == 0) console::sysapi::SetEvent(Worker(worker)->startEvent);
  }
}

void JobManager::JoinWorkers(u32 manager) {
  for (u32 i = 0, count = Manager(manager)->workerCount; i < count; ++i) {
    const u32 worker = WorkerAt(manager, i);
    if (worker == 0) continue;
    if (Worker(worker)->inlineFlag != 0) {
      if (const u32 work = Worker(worker)->workRoutine) guest::Call<void>(work, worker);
      RunDrawWorkerPass(0);
    } else {
      console::sysapi::WaitForSingleObject(Worker(worker)->doneEvent, console::sysapi::kInfinite);
      console::sysapi::ResetEvent(Worker(worker)->doneEvent);
    }
  }
}

void JobManager::RunFrameHooks(u32 manager) {
  for (u32 i = 0, count = Manager(manager)->workerCount; i < count; ++i) {
    const u32 worker = WorkerAt(manager, i);
    if (worker != 0 && Worker(worker)->frameHook != 0) guest::Call<void>(Worker(worker)->frameHook, worker);
  }
}

void JobManager::StopWorkers(u32 manager) {
  const u32 count = Manager(manager)->workerCount;
  for (u32 i = 0; i < count; ++i) {
    const u32 worker = WorkerAt(manager, i);
    if (worker == 0) continue;
    if (Worker(worker)->inlineFlag != 0) {
      Thread::Resume(worker);
    } else {
      Worker(worker)->stopRequest = 1;
      console::sysapi::SetEvent(Worker(worker)->startEvent);
    }
  }
  for (u32 i = 0; i < count; ++i) {
    const u32 worker = WorkerAt(manager, i);
    if (worker == 0) continue;
    const std::string name = fmt::format("job worker {}", static_cast<u32>(Worker(worker)->workerIndex));
    JoinEngineThread(Worker(worker)->thread.handle, name.c_str());
    Worker(worker)->thread.handle = 0;
  }
}

u32 EngineWorker::Construct(u32 worker, u32 workerIndex, u32 descriptor, u32 frameHook, u32 workRoutine,
                            u32 startHook, u32 inlineFlag, u32 heapIndex) {
  Thread::Construct(worker, descriptor);
  EngineWorker* w = Worker(worker);
  w->thread.classTable = EngineWorkerTable.address();
  w->inlineFlag = inlineFlag;
  w->workerIndex = workerIndex;
  w->heapIndex = heapIndex;
  w->frameHook = frameHook;
  w->startHook = startHook;
  w->workRoutine = workRoutine;
  w->stopRequest = 0;
  const u32 startEvent = CreateWorkerEvent("EngineWorkerStart{}", workerIndex);
  const u32 doneEvent = CreateWorkerEvent("EngineWorkerDone{}", workerIndex);
  Worker(worker)->startEvent = startEvent;
  Worker(worker)->doneEvent = doneEvent;
  if (inlineFlag != 0) SetCurrentEngineThread(worker);
  return worker;
}

void EngineWorker::DeletingDestructor(u32 worker, u32 flags) {
  console::sysapi::CloseHandle(Worker(worker)->startEvent);
  console::sysapi::CloseHandle(Worker(worker)->doneEvent);
  Thread::Destruct(worker);
  if ((flags & 1) != 0) FreeHeapBlock(worker, 1);
}

u32 EngineWorker::Run(u32 worker) {
  if (Worker(worker)->inlineFlag != 0) return 0;
  SetCurrentEngineThread(worker);
  RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
  SetThreadHeapIndex(Worker(worker)->heapIndex);
  if (const u32 start = Worker(worker)->startHook) guest::Call<void>(start, worker);
  ThreadSync::SignalAndWait(*ThreadSyncInstance);
  for (;;) {
    console::sysapi::WaitForSingleObject(Worker(worker)->startEvent, console::sysapi::kInfinite);
    console::sysapi::ResetEvent(Worker(worker)->startEvent);
    if (Worker(worker)->stopRequest != 0) {
      ThreadSync::LeaveThread(*ThreadSyncInstance);
      return 0;
    }
    if (const u32 work = Worker(worker)->workRoutine) guest::Call<void>(work, worker);
    RunDrawWorkerPass(Worker(worker)->workerIndex);
    console::sysapi::SetEvent(Worker(worker)->doneEvent);
    ThreadSync::SignalAndWait(*ThreadSyncInstance);
  }
}

GUEST_FUNCTION_AUTO(JobManager::DeletingDestructor);
GUEST_FUNCTION_AUTO(EngineWorker::DeletingDestructor);
GUEST_FUNCTION_AUTO(EngineWorker::Run);
GUEST_CLASS_TABLE(JobManagerTable, {JobManager::DeletingDestructor});
GUEST_CLASS_TABLE(EngineWorkerTable, {EngineWorker::DeletingDestructor});

}  // namespace game
