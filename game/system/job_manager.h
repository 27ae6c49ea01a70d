// The job workers: in the middle of the object registry's frame pass the workers draw the
// registry's draw table between them, category by category as the manager's hooks assign them.
// Worker 0 may run inline, on the main game thread inside JoinWorkers; the others have threads.
#pragma once

#include "game/system/thread.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct JobManager {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> workers;      // array of workerCount EngineWorker addresses; slot i holds worker i
  /*0x08*/ be<u32> workerCount;
  /*0x0C*/ be<u32> inlineFlag;   // non-zero: worker 0 runs on the main game thread
  /*0x10*/ be<u32> beginHook;    // hook(category, worker index): non-zero when the worker takes the category
  /*0x14*/ be<u32> endHook;      // hook(category, worker index) after the category

  static u32 Construct(u32 manager, u32 workerCount, u32 beginHook, u32 endHook, u32 inlineFlag);
  static void Destruct(u32 manager);
  static void DeletingDestructor(u32 manager, u32 flags);

  static void SetWorker(u32 manager, u32 worker);
  static u32 BeginCategory(u32 manager, u32 category, u32 workerIndex);
  static u32 EndCategory(u32 manager, u32 category, u32 workerIndex);
  // Wakes every threaded worker.
  static void StartWorkers(u32 manager);
  // Runs the inline worker's share here, then waits for each threaded worker in turn.
  static void JoinWorkers(u32 manager);
  // Render thread, once per frame: each worker's frame hook.
  static void RunFrameHooks(u32 manager);
  // Main game thread, after the frame loop: wakes each threaded worker with its stop request (it
  // leaves the frame barrier and returns), resumes the inline worker's unstarted thread (it
  // returns at once), and joins every worker thread.
  static void StopWorkers(u32 manager);
};
GUEST_SIZE(JobManager, 0x18);

// A job worker; its thread runs EngineWorker::Run.
struct EngineWorker {
  /*0x00*/ Thread thread;
  /*0x10*/ be<u32> inlineFlag;   // non-zero: no thread runs; the share runs inside JoinWorkers
  /*0x14*/ be<u32> workerIndex;  // slot in the manager, and the thread-slot index of the renderer
  /*0x18*/ be<u32> heapIndex;    // the heap the worker thread allocates from
  /*0x1C*/ be<u32> startEvent;   // manual-reset, set by StartWorkers
  /*0x20*/ be<u32> doneEvent;    // manual-reset, set by the worker when its share is done
  /*0x24*/ be<u32> frameHook;    // routine(worker) run by the render thread once per frame
  /*0x28*/ be<u32> startHook;    // routine(worker) run once on the worker thread, or 0
  /*0x2C*/ be<u32> workRoutine;  // routine(worker) run at the start of each share, or 0
  /*0x30*/ be<u32> stopRequest;  // set with the start event when the worker is to end

  static u32 Construct(u32 worker, u32 workerIndex, u32 descriptor, u32 frameHook, u32 workRoutine, u32 startHook,
                       u32 inlineFlag, u32 heapIndex);
  static void DeletingDestructor(u32 worker, u32 flags);
  // The worker thread's start routine.
  static u32 Run(u32 worker);
};
GUEST_SIZE(EngineWorker, 0x34);

// The program's job manager, 0 when there is none.
extern guest::Global<be<u32>> JobManagerInstance;

// Allocates and constructs the manager; 0 when the allocation fails.
u32 CreateJobManager(u32 workerCount, u32 beginHook, u32 endHook, u32 inlineFlag);

extern guest::ClassTable JobManagerTable;
extern guest::ClassTable EngineWorkerTable;

}  // namespace game
