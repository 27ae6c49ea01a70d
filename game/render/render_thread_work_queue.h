// Calls that other threads post for the render thread, each a console routine with one argument
// word: the end-of-pass list runs once per render-thread pass just before present; the frame-call
// list has a write side and a read side, swapped at the frame boundary, and the read side runs at
// the start of the next pass, before the frame that was recorded with those calls is replayed.
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct RenderThreadWorkQueue {
  static constexpr u32 kPassCapacity = 20;
  static constexpr u32 kFrameCapacity = 32;

  /*0x000*/ be<u32> classTable;
  /*0x004*/ be<u32> passRoutine[kPassCapacity];
  /*0x054*/ be<u32> passArgument[kPassCapacity];
  /*0x0A4*/ be<u32> passCount;
  /*0x0A8*/ be<u32> frameCount[2];
  /*0x0B0*/ be<u32> writeSide;
  /*0x0B4*/ be<u32> readSide;
  /*0x0B8*/ be<u32> frameRoutine[2][kFrameCapacity];
  /*0x1B8*/ be<u32> frameArgument[2][kFrameCapacity];
  /*0x2B8*/ CriticalSectionStorage passLock;
  /*0x2D4*/ CriticalSectionStorage sideLock[2];

  static u32 Construct(u32 queue);
  static void DeletingDestructor(u32 queue, u32 flags);
  // The number of routines called.
  static u32 RunEndOfPassCalls(u32 queue);
  static void PostFrameCall(u32 queue, u32 routine, u32 argument);
  static void SwapFrameCallSides(u32 queue);
  static u32 RunFrameCalls(u32 queue);
};
GUEST_OFFSET(RenderThreadWorkQueue, passCount, 0x0A4);
GUEST_OFFSET(RenderThreadWorkQueue, passLock, 0x2B8);
GUEST_SIZE(RenderThreadWorkQueue, 0x30C);

// Posts an end-of-pass call.
void AppendPairLocked(u32 queue, u32 routine, u32 argument);

extern guest::Global<be<u32>> RenderThreadWorkQueueInstance;
extern guest::ClassTable RenderThreadWorkQueueTable;

}  // namespace game
