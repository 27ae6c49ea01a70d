#include "game/render/render_command_queue.h"

#include <cstddef>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "runtime/cpu/function_registry.h"

namespace game {

GUEST_GLOBAL(be<u32>, RenderCommandQueueInstance, guest::kDataSegment);

namespace {

RenderCommandQueue* Queue(u32 queue) { return guest::View<RenderCommandQueue>(queue); }
RenderShareRecord* Record(u32 table, u32 index) {
  return guest::View<RenderShareRecord>(table + index * sizeof(RenderShareRecord));
}
u32 BufferCount(u32 queue) { return Queue(queue)->tripleBuffer != 0 ? 3 : 2; }

// An array block with its element count in front, as the array form of operator new lays it
// out; a size that does not fit in 32 bits asks for the size that always fails.
u32 NewCountedArray(u32 count, u32 elementSize) {
  const u64 size = static_cast<u64>(count) * elementSize + 4;
  const u32 block = OperatorNewArray(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(size));
  if (block == 0) return 0;
  guest::Store32(block, count);
  return block + 4;
}

void FreeCountedArray(u32 array) {
  if (array != 0) FreeHeapBlock(array - 4, 2);
}

}  // namespace

u32 RenderCommandQueue::Construct(u32 queue, u32 tripleBuffer, u32 heapIndex, u32 listCount, u32 slotCount,
                                  u32 unitsPerBuffer, u64 ownerThread, u32 startupCallback, u32 descriptor) {
  Thread::Construct(queue, descriptor);
  RenderCommandQueue* q = Queue(queue);
  q->thread.classTable = RenderCommandQueueTable.address();
  q->heapIndex = heapIndex;
  q->tripleBuffer = tripleBuffer;
  q->listCount = listCount;
  q->slotCount = slotCount;
  q->unitsPerBuffer = unitsPerBuffer;
  q->ownerThread = ownerThread;
  q->startupCallback = startupCallback;
  q->recordIndex = 0;
  q->replayIndex = 1;
  q->frameCounter = 0;
  q->replayCursor = 0;
  q->spareWord = 0;
  q->recordLists = 0;
  q->replayLists = 0;
  q->currentShareTable = 0;
  q->nextShareTable = 0;
  q->previousShareTable = 0;
  q->slotLists = 0;
  q->unitsPerWeight = kUnitsPerWeight;
  for (u32 i = 0; i < 3; ++i) {
    q->frameBuffers[i] = 0;
    q->bufferWords[i] = 0;
  }

  const u32 savedHeap = GetThreadHeapIndex();
  SetThreadHeapIndex(heapIndex);
  const u64 bytes = (static_cast<u64>(unitsPerBuffer) * 16 + kFrameBufferAlignment - 1) & ~u64{kFrameBufferAlignment - 1};
  for (u32 i = 0, count = BufferCount(queue); i < count; ++i) {
    // A size beyond the console's memory cannot be had: the buffer stays absent.
    Queue(queue)->frameBuffers[i] =
        bytes > 0xFFFFFFFFu ? 0 : AllocateHeapBlockAligned(static_cast<u32>(bytes), kFrameBufferAlignment, 0);
  }
  for (be<u32> RenderCommandQueue::*field : {&RenderCommandQueue::recordLists, &RenderCommandQueue::replayLists}) {
    const u32 lists = NewCountedArray(listCount, sizeof(RenderCommandList));
    for (u32 i = 0; lists != 0 && i < listCount; ++i) {
      std::memset(guest::HostAddress(lists + i * sizeof(RenderCommandList)), 0, sizeof(RenderCommandList));
    }
    Queue(queue)->*field = lists;
  }
  const u64 slotBytes = static_cast<u64>(slotCount) * 4;
  const u32 slots = OperatorNewArray(slotBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(slotBytes));
  for (u32 i = 0; slots != 0 && i < slotCount; ++i) guest::Store32(slots + 4 * i, 0xFFFFFFFFu);
  Queue(queue)->slotLists = slots;

  *RenderCommandQueueInstance = queue;
  SetThreadHeapIndex(savedHeap);
  return queue;
}

void RenderCommandQueue::Destruct(u32 queue) {
  RenderCommandQueue* q = Queue(queue);
  q->thread.classTable = RenderCommandQueueTable.address();
  FreeCountedArray(q->replayLists);
  q->replayLists = 0;
  FreeCountedArray(q->recordLists);
  q->recordLists = 0;
  for (u32 i = 0, count = BufferCount(queue); i < count; ++i) {
    FreeHeapBlock(Queue(queue)->frameBuffers[i], 0);
    Queue(queue)->frameBuffers[i] = 0;
  }
  FreeHeapBlock(Queue(queue)->slotLists, 2);
  Queue(queue)->slotLists = 0;
  if (*RenderCommandQueueInstance == queue) *RenderCommandQueueInstance = 0;
  Thread::Destruct(queue);
}

void RenderCommandQueue::DeletingDestructor(u32 queue, u32 flags) {
  Destruct(queue);
  if ((flags & 1) != 0) FreeHeapBlock(queue, 1);
}

u32 RenderCommandQueue::GetShareTable(u32 queue) {
  const RenderCommandQueue* q = Queue(queue);
  return q->nextShareTable != 0 ? static_cast<u32>(q->nextShareTable) : static_cast<u32>(q->currentShareTable);
}

void RenderCommandQueue::SetNextShareTable(u32 queue, u32 table) { Queue(queue)->nextShareTable = table; }

u32 RenderCommandQueue::EnterPhase(u32 phase, u32 slot) {
  const u32 queue = *RenderCommandQueueInstance;
  const u32 table = queue != 0 ? static_cast<u32>(Queue(queue)->currentShareTable) : 0;
  if (table == 0) return slot == 0 ? 1 : 0;
  if (Record(table, 0)->list == -1) return 0;
  for (u32 k = 0; Record(table, k + 1)->list != -1; ++k) {
    const RenderShareRecord* r = Record(table, k);
    if (r->slot != slot || phase < r->firstPhase || phase >= Record(table, k + 1)->firstPhase) continue;
    if (phase == r->firstPhase) {
      // The calling worker's slot switches to the share's list; a thread without a worker is
      // slot 0, as for recording.
      const u32 worker = GetCurrentEngineThread();
      const u32 ownSlot = worker != 0 ? static_cast<u32>(guest::View<EngineWorker>(worker)->workerIndex) : 0;
      const u32 slots = Queue(queue)->slotLists;
      if (slots != 0 && ownSlot < Queue(queue)->slotCount) guest::Store32(slots + 4 * ownSlot, static_cast<u32>(r->list));
    }
    return 1;
  }
  return 0;
}

u32 RenderCommandQueue::EndListIfNextPhaseForeign(u32, u32) {
  // Without a share table every phase records into slot 0's one list: nothing ends. Ending a
  // list between shares comes with the command recording.
  return 0;
}

GUEST_FUNCTION_AUTO(RenderCommandQueue::DeletingDestructor);
GUEST_FUNCTION_AUTO(RenderCommandQueue::EnterPhase);
GUEST_FUNCTION_AUTO(RenderCommandQueue::EndListIfNextPhaseForeign);
GUEST_CLASS_TABLE(RenderCommandQueueTable, {RenderCommandQueue::DeletingDestructor});

}  // namespace game
