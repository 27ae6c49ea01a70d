#include "game/render/render_command_queue.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/system/job_manager.h"
#include "game/render/render_thread.h"
#include "game/render/render_thread_work_queue.h"
#include "game/system/thread.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/logging.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, RenderCommandQueueInstance, guest::kDataSegment);

namespace {

RenderCommandQueue* RenderCommandQueueAt(u32 queue) { return guest::View<RenderCommandQueue>(queue); }
RenderShareRecord* Record(u32 table, u32 index) {
  return guest::View<RenderShareRecord>(table + index * sizeof(RenderShareRecord));
}
u32 BufferCount(u32 queue) { return RenderCommandQueueAt(queue)->tripleBuffer != 0 ? 3 : 2; }

// The last share table refused, so that a bad table is reported once rather than every frame.
std::atomic<u32> refusedShareTable{0};

// Commands 61, 62 and 67: a header without payload, dropped when there is no room.
void RecordBare(u32 buffer, u32 id) {
  guest::Store32(buffer, id);
  guest::Store32(buffer + 4, 0);
  guest::Store32(buffer + 8, 0);
  const u32 queue = *RenderCommandQueueInstance;
  const u32 space = RenderCommandQueue::BeginCommand(queue, buffer);
  if (space == 0) return;
  std::memcpy(guest::HostAddress(space), guest::HostAddress(buffer), kCommandUnitBytes);
  RenderCommandQueue::EndCommand(queue, buffer);
}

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
  RenderCommandQueue* q = RenderCommandQueueAt(queue);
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
    RenderCommandQueueAt(queue)->frameBuffers[i] =
        bytes > 0xFFFFFFFFu ? 0 : AllocateHeapBlockAligned(static_cast<u32>(bytes), kFrameBufferAlignment, 0);
  }
  for (be<u32> RenderCommandQueue::*field : {&RenderCommandQueue::recordLists, &RenderCommandQueue::replayLists}) {
    const u32 lists = NewCountedArray(listCount, sizeof(RenderCommandList));
    for (u32 i = 0; lists != 0 && i < listCount; ++i) {
      std::memset(guest::HostAddress(lists + i * sizeof(RenderCommandList)), 0, sizeof(RenderCommandList));
    }
    RenderCommandQueueAt(queue)->*field = lists;
  }
  const u64 slotBytes = static_cast<u64>(slotCount) * 4;
  const u32 slots = OperatorNewArray(slotBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(slotBytes));
  for (u32 i = 0; slots != 0 && i < slotCount; ++i) guest::Store32(slots + 4 * i, 0xFFFFFFFFu);
  RenderCommandQueueAt(queue)->slotLists = slots;

  *RenderCommandQueueInstance = queue;
  SetThreadHeapIndex(savedHeap);
  return queue;
}

void RenderCommandQueue::Destruct(u32 queue) {
  RenderCommandQueue* q = RenderCommandQueueAt(queue);
  q->thread.classTable = RenderCommandQueueTable.address();
  FreeCountedArray(q->replayLists);
  q->replayLists = 0;
  FreeCountedArray(q->recordLists);
  q->recordLists = 0;
  for (u32 i = 0, count = BufferCount(queue); i < count; ++i) {
    FreeHeapBlock(RenderCommandQueueAt(queue)->frameBuffers[i], 0);
    RenderCommandQueueAt(queue)->frameBuffers[i] = 0;
  }
  FreeHeapBlock(RenderCommandQueueAt(queue)->slotLists, 2);
  RenderCommandQueueAt(queue)->slotLists = 0;
  if (*RenderCommandQueueInstance == queue) *RenderCommandQueueInstance = 0;
  Thread::Destruct(queue);
}

void RenderCommandQueue::DeletingDestructor(u32 queue, u32 flags) {
  Destruct(queue);
  if ((flags & 1) != 0) FreeHeapBlock(queue, 1);
}

u32 RenderCommandQueue::GetShareTable(u32 queue) {
  const RenderCommandQueue* q = RenderCommandQueueAt(queue);
  return q->nextShareTable != 0 ? static_cast<u32>(q->nextShareTable) : static_cast<u32>(q->currentShareTable);
}

void RenderCommandQueue::SetNextShareTable(u32 queue, u32 table) {
  RenderCommandQueueAt(queue)->nextShareTable = table;
}

u32 RenderCommandQueue::EnterPhase(u32 phase, u32 slot) {
  const u32 queue = *RenderCommandQueueInstance;
  const u32 table = queue != 0 ? static_cast<u32>(RenderCommandQueueAt(queue)->currentShareTable) : 0;
  const s32 count = ShareTableRecordCount(table);
  if (table == 0 || count < 0) return slot == 0 ? 1 : 0;
  // Every range, the last one too: the end record's first phase bounds it.
  for (s32 k = 0; k < count; ++k) {
    const RenderShareRecord* r = Record(table, static_cast<u32>(k));
    const u32 next = Record(table, static_cast<u32>(k + 1))->firstPhase;
    if (r->slot != slot || phase < r->firstPhase || phase >= next) continue;
    if (phase == r->firstPhase) {
      // The calling worker's slot switches to the share's list; a thread without a worker is
      // slot 0, as for recording.
      const u32 worker = GetCurrentEngineThread();
      const u32 ownSlot = worker != 0 ? static_cast<u32>(guest::View<EngineWorker>(worker)->workerIndex) : 0;
      const u32 slots = RenderCommandQueueAt(queue)->slotLists;
      if (slots != 0 && ownSlot < RenderCommandQueueAt(queue)->slotCount)
        guest::Store32(slots + 4 * ownSlot, static_cast<u32>(r->list));
    }
    return 1;
  }
  return 0;
}

u32 RenderCommandQueue::EndListIfNextPhaseForeign(u32 phase, u32 slot) {
  const u32 queue = *RenderCommandQueueInstance;
  const u32 table = queue != 0 ? static_cast<u32>(RenderCommandQueueAt(queue)->currentShareTable) : 0;
  const s32 count = ShareTableRecordCount(table);
  if (table == 0 || count < 0) return 0;
  // The records after the first, the end record included.
  for (s32 k = 1; k <= count; ++k) {
    const RenderShareRecord* r = Record(table, static_cast<u32>(k));
    if (r->slot != slot && r->firstPhase == phase + 1) {
      EndThreadList(queue);
      return 0;
    }
  }
  return 0;
}

s32 RenderCommandQueue::ShareTableRecordCount(u32 table) {
  if (table == 0) return -1;
  for (u32 k = 0; k <= kMaxShareRecords; ++k) {
    if (Record(table, k)->list == -1) return static_cast<s32>(k);
  }
  if (refusedShareTable.exchange(table) != table) {
    zix::RenderLog().error("Render command queue: share table {:08X} has no end record within {} records; refused",
                           table, kMaxShareRecords + 1);
  }
  return -1;
}

u32 RenderCommandQueue::ThreadList(u32 queue) {
  if (queue == 0) return 0;
  const RenderCommandQueue* q = RenderCommandQueueAt(queue);
  const u32 worker = GetCurrentEngineThread();
  const u32 slot = worker != 0 ? static_cast<u32>(guest::View<EngineWorker>(worker)->workerIndex) : 0;
  if (q->slotLists == 0 || q->recordLists == 0 || slot >= q->slotCount) return 0;
  const s32 index = static_cast<s32>(guest::Load32(q->slotLists + 4 * slot));
  if (index < 0 || static_cast<u32>(index) >= q->listCount) return 0;
  return q->recordLists + static_cast<u32>(index) * sizeof(RenderCommandList);
}

u32 RenderCommandQueue::BeginCommand(u32 queue, u32 header) {
  const u32 list = ThreadList(queue);
  if (list == 0) return 0;
  const RenderCommandList* l = guest::View<RenderCommandList>(list);
  if (l->base == 0) return 0;
  if (header != 0) {
    const u64 payload = guest::Load32(header + 8);
    if (u64{l->writePosition} + payload >= l->end) return 0;
  }
  return l->base + l->writePosition * kCommandUnitBytes;
}

void RenderCommandQueue::EndCommand(u32 queue, u32 header) {
  const u32 list = ThreadList(queue);
  if (list == 0) return;
  RenderCommandList* l = guest::View<RenderCommandList>(list);
  const u32 r = RenderCommandQueueAt(queue)->recordIndex;
  if (r < 3) l->commandCounts[r] += 1;
  l->writePosition += guest::Load32(header + 8) + 1;
}

void RenderCommandQueue::Push61(u32 buffer) { RecordBare(buffer, 61); }
void RenderCommandQueue::Push62(u32 buffer) { RecordBare(buffer, 62); }
void RenderCommandQueue::Push67(u32 buffer) { RecordBare(buffer, kCommandEndOfFrame); }

u32 RenderCommandQueue::Push66(u32 buffer, u32 payloadUnits) {
  guest::Store32(buffer, kCommandEndOfList);
  guest::Store32(buffer + 4, 0);
  guest::Store32(buffer + 8, payloadUnits);
  const u32 queue = *RenderCommandQueueInstance;
  const u32 space = BeginCommand(queue, buffer);
  if (space != 0) std::memcpy(guest::HostAddress(space), guest::HostAddress(buffer), kCommandUnitBytes);
  return space;
}

void RenderCommandQueue::EndThreadList(u32 queue) {
  const u32 list = ThreadList(queue);
  // A thread without a list has nothing to end.
  if (list == 0) return;
  guest::StackFrame frame;
  const u32 buffer = frame.Alloc(2 * kCommandUnitBytes, kCommandUnitBytes);
  Push66(buffer, 1);
  const u32 r = RenderCommandQueueAt(queue)->recordIndex;
  if (r < 3) guest::View<RenderCommandList>(list)->commandCounts[r] += 1;
}

void RenderCommandQueue::AdvanceFrame(u32 queue) {
  RenderCommandQueue* q = RenderCommandQueueAt(queue);
  const u32 n = q->tripleBuffer == 1 ? 3 : 2;
  q->recordIndex = (q->recordIndex + 1) % n;
  q->replayIndex = (q->replayIndex + 1) % n;
  if (const u32 work = *RenderThreadWorkQueueInstance) RenderThreadWorkQueue::SwapFrameCallSides(work);
  RenderCommandQueueAt(queue)->bufferWords[RenderCommandQueueAt(queue)->recordIndex] = 0;
  if (const u32 manager = *JobManagerInstance) JobManager::RunFrameHooks(manager);
  ResetLists(queue);
}

void RenderCommandQueue::ResetLists(u32 queue) {
  RenderCommandQueue* q = RenderCommandQueueAt(queue);
  const u32 lists = q->listCount;
  const u32 units = q->unitsPerBuffer;
  const u32 r = q->recordIndex;
  const u32 base = r < 3 ? static_cast<u32>(q->frameBuffers[r]) : 0;
  if (q->slotLists != 0) {
    for (u32 j = 0; j < q->slotCount; ++j) guest::Store32(q->slotLists + 4 * j, 0xFFFFFFFFu);
  }
  if (q->recordLists == 0 || q->replayLists == 0) return;
  std::memcpy(guest::HostAddress(q->replayLists), guest::HostAddress(q->recordLists),
              static_cast<size_t>(lists) * sizeof(RenderCommandList));

  auto lay = [&](u32 index, u32 start, u32 end, u32 listBase) {
    RenderCommandList* l = guest::View<RenderCommandList>(q->recordLists + index * sizeof(RenderCommandList));
    l->recordedEnd = static_cast<u32>(l->writePosition);
    l->recordedStart = static_cast<u32>(l->start);
    l->base = listBase;
    l->writePosition = start;
    l->start = start;
    l->end = end;
    if (r < 3) l->commandCounts[r] = 0;
  };

  const u32 table = q->currentShareTable;
  const s32 count = ShareTableRecordCount(table);
  if (table != 0 && count >= 0) {
    u32 weights[kMaxShareRecords] = {};
    for (s32 i = 0; i < count; ++i) weights[i] = Record(table, static_cast<u32>(i))->weight;
    // Regions are clamped to the buffer: weights that ask for more than it holds leave the later
    // lists without room instead of beyond the buffer.
    u64 total = 0;
    for (u32 i = 0; i < lists; ++i) {
      const s64 weight = i < kMaxShareRecords ? static_cast<s32>(weights[i]) : 0;
      const u64 region = weight > 0 ? static_cast<u64>(weight) * q->unitsPerWeight : 0;
      const u32 start = static_cast<u32>(total < units ? total : units);
      total += region;
      const u32 end = i + 1 == lists ? units : static_cast<u32>(total < units ? total : units);
      lay(i, start, end, base);
    }
    for (u32 j = 0; q->slotLists != 0 && j < q->slotCount; ++j) {
      for (s32 k = 0; k < count; ++k) {
        if (Record(table, static_cast<u32>(k))->slot == j) {
          guest::Store32(q->slotLists + 4 * j, static_cast<u32>(Record(table, static_cast<u32>(k))->list));
          break;
        }
      }
    }
    return;
  }
  for (u32 i = 0; i < lists; ++i) {
    if (i == 0) {
      lay(0, 0, units, base);
    } else {
      lay(i, 0, 0, 0);
    }
  }
  if (q->slotLists != 0 && q->slotCount != 0) guest::Store32(q->slotLists, 0);
}

void RenderCommandQueue::Replay(u32 queue) {
  const RenderCommandQueue* q = RenderCommandQueueAt(queue);
  const u32 p = q->replayIndex;
  const u32 buffer = p < 3 ? static_cast<u32>(q->frameBuffers[p]) : 0;
  if (buffer == 0 || q->replayLists == 0) return;
  const u32 units = q->unitsPerBuffer;
  for (u32 k = 0; k < RenderCommandQueueAt(queue)->listCount; ++k) {
    const RenderCommandList* l =
        guest::View<RenderCommandList>(RenderCommandQueueAt(queue)->replayLists + k * sizeof(RenderCommandList));
    const u32 start = l->start;
    if (l->recordedEnd == start) continue;
    // The replay stops at the recorded end: a list that filled up before its end command was
    // written ends there, and a command that crosses the end is not run.
    const u32 end = l->recordedEnd < units ? static_cast<u32>(l->recordedEnd) : units;
    for (u32 cursor = start; cursor < end;) {
      RenderCommandQueueAt(queue)->replayCursor = cursor;
      const u32 command = buffer + cursor * kCommandUnitBytes;
      const u32 id = guest::Load32(command);
      if (id == kCommandEndOfFrame) return;
      if (id == kCommandEndOfList) break;
      const u64 next = u64{cursor} + guest::Load32(command + 8) + 1;
      if (next > end) {
        zix::RenderLog().error(
            "Render replay: command {} at unit {} of list {} crosses the list's end {}; dropped", id, cursor, k, end);
        break;
      }
      RunRenderCommand(queue, command);
      cursor = static_cast<u32>(next);
    }
  }
}

GUEST_FUNCTION_AUTO(RenderCommandQueue::DeletingDestructor);
GUEST_FUNCTION_AUTO(RenderCommandQueue::EnterPhase);
GUEST_FUNCTION_AUTO(RenderCommandQueue::EndListIfNextPhaseForeign);
GUEST_CLASS_TABLE(RenderCommandQueueTable, {RenderCommandQueue::DeletingDestructor});

}  // namespace game
