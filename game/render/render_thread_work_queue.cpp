#include "game/render/render_thread_work_queue.h"

#include <cstddef>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/relaxed_word.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, RenderThreadWorkQueueInstance, guest::kDataSegment);

namespace {

using zix::kernel::RtlEnterCriticalSection;
using zix::kernel::RtlLeaveCriticalSection;

RenderThreadWorkQueue* RenderThreadWorkQueueAt(u32 queue) { return guest::View<RenderThreadWorkQueue>(queue); }
u32 PassLock(u32 queue) { return queue + offsetof(RenderThreadWorkQueue, passLock); }
u32 SideLock(u32 queue, u32 side) {
  return queue + offsetof(RenderThreadWorkQueue, sideLock) + side * sizeof(CriticalSectionStorage);
}

}  // namespace

u32 RenderThreadWorkQueue::Construct(u32 queue) {
  RenderThreadWorkQueueAt(queue)->passCount = 0;
  RenderThreadWorkQueueAt(queue)->classTable = RenderThreadWorkQueueTable.address();
  *RenderThreadWorkQueueInstance = queue;
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(PassLock(queue), kCriticalSectionSpinCount);
  for (u32 side = 0; side < 2; ++side) {
    zix::kernel::RtlInitializeCriticalSectionAndSpinCount(SideLock(queue, side), kCriticalSectionSpinCount);
    for (u32 i = 0; i < kFrameCapacity; ++i) {
      RenderThreadWorkQueueAt(queue)->frameRoutine[side][i] = 0;
      RenderThreadWorkQueueAt(queue)->frameArgument[side][i] = 0;
    }
  }
  RenderThreadWorkQueue* q = RenderThreadWorkQueueAt(queue);
  q->frameCount[0] = 0;
  q->frameCount[1] = 0;
  q->writeSide = 0;
  q->readSide = 1;
  return queue;
}

void RenderThreadWorkQueue::DeletingDestructor(u32 queue, u32 flags) {
  RenderThreadWorkQueueAt(queue)->classTable = RenderThreadWorkQueueTable.address();
  if (*RenderThreadWorkQueueInstance == queue) *RenderThreadWorkQueueInstance = 0;
  if ((flags & 1) != 0) FreeHeapBlock(queue, 1);
}

void AppendPairLocked(u32 queue, u32 routine, u32 argument) {
  RtlEnterCriticalSection(PassLock(queue));
  RenderThreadWorkQueue* q = RenderThreadWorkQueueAt(queue);
  const u32 n = q->passCount;
  if (n < RenderThreadWorkQueue::kPassCapacity) {
    q->passRoutine[n] = routine;
    q->passArgument[n] = argument;
    RelaxedStore(q->passCount, n + 1);
  } else {
    zix::RenderLog().error("Render-thread work queue: end-of-pass call {:08X}({:08X}) refused, the list holds {} calls",
                           routine, argument, RenderThreadWorkQueue::kPassCapacity);
  }
  RtlLeaveCriticalSection(PassLock(queue));
}

u32 RenderThreadWorkQueue::RunEndOfPassCalls(u32 queue) {
  if (RelaxedLoad(RenderThreadWorkQueueAt(queue)->passCount) == 0) return 0;
  RtlEnterCriticalSection(PassLock(queue));
  u32 called = 0;
  // The count is read again at every step: a call may post another one, which runs in this pass.
  for (u32 i = 0; i < RenderThreadWorkQueueAt(queue)->passCount && i < kPassCapacity; ++i) {
    const u32 routine = RenderThreadWorkQueueAt(queue)->passRoutine[i];
    if (routine == 0) continue;
    guest::Call<void>(routine, static_cast<u32>(RenderThreadWorkQueueAt(queue)->passArgument[i]));
    ++called;
  }
  RelaxedStore(RenderThreadWorkQueueAt(queue)->passCount, 0u);
  RtlLeaveCriticalSection(PassLock(queue));
  return called;
}

void RenderThreadWorkQueue::PostFrameCall(u32 queue, u32 routine, u32 argument) {
  const u32 side = RenderThreadWorkQueueAt(queue)->writeSide & 1;
  RtlEnterCriticalSection(SideLock(queue, side));
  RenderThreadWorkQueue* q = RenderThreadWorkQueueAt(queue);
  const u32 n = q->frameCount[side];
  if (n < kFrameCapacity) {
    q->frameRoutine[side][n] = routine;
    q->frameArgument[side][n] = argument;
    q->frameCount[side] = n + 1;
  } else {
    zix::RenderLog().error("Render-thread work queue: frame call {:08X}({:08X}) refused, side {} holds {} calls",
                           routine, argument, side, kFrameCapacity);
  }
  RtlLeaveCriticalSection(SideLock(queue, side));
}

void RenderThreadWorkQueue::SwapFrameCallSides(u32 queue) {
  RtlEnterCriticalSection(SideLock(queue, 0));
  RtlEnterCriticalSection(SideLock(queue, 1));
  RenderThreadWorkQueue* q = RenderThreadWorkQueueAt(queue);
  q->readSide = (q->readSide - 1) & 1;
  q->writeSide = (q->writeSide - 1) & 1;
  RtlLeaveCriticalSection(SideLock(queue, 1));
  RtlLeaveCriticalSection(SideLock(queue, 0));
}

u32 RenderThreadWorkQueue::RunFrameCalls(u32 queue) {
  const u32 side = RenderThreadWorkQueueAt(queue)->readSide & 1;
  RtlEnterCriticalSection(SideLock(queue, side));
  u32 called = 0;
  for (u32 i = 0; i < RenderThreadWorkQueueAt(queue)->frameCount[side] && i < kFrameCapacity; ++i) {
    const u32 routine = RenderThreadWorkQueueAt(queue)->frameRoutine[side][i];
    const u32 argument = RenderThreadWorkQueueAt(queue)->frameArgument[side][i];
    if (routine != 0) {
      guest::Call<void>(routine, argument);
      ++called;
    }
    RenderThreadWorkQueueAt(queue)->frameRoutine[side][i] = 0;
    RenderThreadWorkQueueAt(queue)->frameArgument[side][i] = 0;
  }
  RenderThreadWorkQueueAt(queue)->frameCount[side] = 0;
  RtlLeaveCriticalSection(SideLock(queue, side));
  return called;
}

GUEST_FUNCTION_AUTO(RenderThreadWorkQueue::DeletingDestructor);
GUEST_CLASS_TABLE(RenderThreadWorkQueueTable, {RenderThreadWorkQueue::DeletingDestructor});

}  // namespace game
