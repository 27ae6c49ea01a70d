// The render side's start-up: the render-thread work queue and the deferred release queue, the
// start-up callback of the command queue, and the render stages' object holder with the standard
// render targets; the two render-thread steps that drain the queues; and the job workers' hooks
// that let them record (their render context at thread start, their view and set-up block at every
// work pass).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Holds the render stages' manager and what it is made with, so that a mode change can take the
// stages down and build them again.
struct ObjectHolder {
  /*0x00*/ be<u32> object;  // the stage manager, 0 when none
  /*0x04*/ be<u32> ready;   // 1 once the manager and its stages exist
  /*0x08*/ be<u32> argumentBlock;
  /*0x0C*/ be<u32> table1Category;
  /*0x10*/ be<u32> table2Category;
  /*0x14*/ be<u32> heapIndex;

  // Publishes the holder and makes the standard render targets.
  static u32 Construct(u32 holder);
  // Ready 0; the manager, when held, is deleted (its destructor takes the stages down).
  static void Release(u32 holder);
};
GUEST_SIZE(ObjectHolder, 24);

extern guest::Global<be<u32>> ObjectHolderInstance;

void CreateRenderServices(u32 queue);
void CreateRenderStageObject();
void ReleaseDeferredResources();
u32 RunRenderThreadEndOfPassCalls();
void JobWorkerRenderStart(u32 worker);
void JobWorkerRenderFrame(u32 worker);

}  // namespace game
