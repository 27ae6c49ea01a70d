// The processor-4 worker: a background thread on hardware thread 4 that keeps the asynchronous
// services moving. Every 2 ms (an alertable sleep, in which I/O completions run) it steps the
// archive I/O request machine while that is busy, runs one deferred job, and switches the system
// library's file cache off while I/O or storage work goes on and on again 3 s after the last I/O
// step. It takes no part in the frame barrier; it stops when the engine stop request is raised.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct Processor4Worker {
  /*0x00*/ be<u32> classTable;    // deleting destructor
  /*0x04*/ be<u32> threadHandle;  // 0 when the thread could not be made
  /*0x08*/ be<u32> threadId;
  /*0x0C*/ be<u32> event;         // auto-reset; the loop does not use it

  static constexpr u32 kStackSize = 0x20000;
  static constexpr s32 kPriority = 0;
  static constexpr u32 kProcessor = 4;

  // Makes the event and the thread (suspended, stack 0x20000, priority 0, processor 4) and
  // publishes the object.
  static u32 Construct(u32 worker);
  // Unpublishes the object and closes the event; the thread is stopped and joined beforehand by
  // the shutdown (StopAndJoin), not here.
  static void Destruct(u32 worker);
  static void DeletingDestructor(u32 worker, u32 flags);
  // The thread body; returns once the engine stop request is seen.
  static u32 Run(u32 parameter);
  // After RequestEngineStop: waits for the thread to end and closes its handle.
  static void StopAndJoin(u32 worker);
};
GUEST_SIZE(Processor4Worker, 0x10);

// The storage work slots the worker watches: four records, each starting with its state word.
struct WorkerSlotRecord {
  /*0x00*/ be<u32> state;  // 2 = busy
  /*0x04*/ u8 pad_04[12];
};
GUEST_SIZE(WorkerSlotRecord, 0x10);

struct WorkerSlotTable {
  /*0x00*/ WorkerSlotRecord slots[4];
};
GUEST_SIZE(WorkerSlotTable, 0x40);

inline constexpr u32 kWorkerSlotBusy = 2;
// The last I/O step before the first one: never exceeded, so the cache stays off until a step.
inline constexpr u32 kNoIoStepYet = 0xFFFFFFFF;
// How long after the last I/O step the file cache comes back on.
inline constexpr u32 kFileCacheIdleMs = 3000;

extern guest::Global<be<u32>> Processor4WorkerInstance;
// Image data that no code of the program sets: 0, so storage work is never busy through it.
extern guest::Global<be<u32>> WorkerSlotTablePtr;
extern guest::ClassTable Processor4WorkerTable;

// 1 when the state word of slot record 0, 1, 2 or 3 is 2, else 0.
u32 IsAnySlotBusy(u32 table);
// Storage work is busy: a busy slot, or (only with a slot table) a game flag of 4, 7 or 8.
u32 IsStorageWorkBusy();
// The file-cache mode for a pass: 1 when more than 3000 ms have passed since the last I/O step
// (counted modulo 2^32, so it holds across the tick count's wrap) and nothing is busy; 0 before
// the first step.
u32 FileCacheModeFor(u32 now, u32 lastIoStep, u32 busy);

// One pass of the loop after its sleep, with the thread's registration list (0: none). Updates
// `lastIoStep`; false when the engine stop request released a wait for the registry pass.
bool RunProcessor4Pass(u32 list, u32& lastIoStep);

}  // namespace game
