// The render command queue: the frame buffers and command lists into which game threads record
// render commands, and the render thread's own Thread object. A frame's work may be split into
// shares (ranges of job phases, each recorded into a list of its own) by a share table.
#pragma once

#include "game/system/thread.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Nine words per list; positions count 16-byte units from the start of the frame buffer.
struct RenderCommandList {
  /*0x00*/ be<u32> base;
  /*0x04*/ be<u32> writePosition;
  /*0x08*/ be<u32> end;
  /*0x0C*/ be<u32> recordedEnd;
  /*0x10*/ be<u32> start;
  /*0x14*/ be<u32> recordedStart;
  /*0x18*/ be<u32> commandCounts[3];
};
GUEST_SIZE(RenderCommandList, 36);

// One record of a share table; a list of -1 marks the end record.
struct RenderShareRecord {
  /*0x00*/ be<u32> slot;
  /*0x04*/ be<u32> firstPhase;
  /*0x08*/ be<s32> list;
  /*0x0C*/ be<u32> weight;
};
GUEST_SIZE(RenderShareRecord, 16);

// The first unit of every command; P payload units follow it.
struct RenderCommandHeader {
  /*0x00*/ be<u32> id;
  /*0x04*/ be<u32> zero;
  /*0x08*/ be<u32> payloadUnits;
  /*0x0C*/ be<u32> unused;
};
GUEST_SIZE(RenderCommandHeader, 16);

// Command ids the stream itself gives a meaning: 66 ends a list, 67 ends the frame's replay.
inline constexpr u32 kCommandEndOfList = 66;
inline constexpr u32 kCommandEndOfFrame = 67;
inline constexpr u32 kCommandUnitBytes = 16;

struct RenderCommandQueue {
  /*0x00*/ Thread thread;
  /*0x10*/ be<u32> startupCallback;
  /*0x14*/ be<u32> unitsPerBuffer;
  /*0x18*/ be<u32> recordIndex;
  /*0x1C*/ be<u32> replayIndex;
  /*0x20*/ be<u32> frameCounter;
  /*0x24*/ be<u32> replayCursor;
  /*0x28*/ be<u32> frameBuffers[3];
  /*0x34*/ be<u32> bufferWords[3];
  /*0x40*/ be<u32> spareWord;
  /*0x44*/ be<u32> recordLists;  // RenderCommandList[listCount], a count word in front
  /*0x48*/ be<u32> replayLists;
  /*0x4C*/ be<u32> tripleBuffer;
  /*0x50*/ be<u64> ownerThread;
  /*0x58*/ be<u32> heapIndex;
  /*0x5C*/ be<u32> listCount;
  /*0x60*/ be<u32> currentShareTable;
  /*0x64*/ be<u32> nextShareTable;
  /*0x68*/ be<u32> previousShareTable;
  /*0x6C*/ be<u32> unitsPerWeight;
  /*0x70*/ be<u32> slotCount;
  /*0x74*/ be<u32> slotLists;  // s32[slotCount]: the record list of each thread slot, -1 = none

  static constexpr u32 kUnitsPerWeight = 640;
  // Records a share table may hold before its end record.
  static constexpr u32 kMaxShareRecords = 128;
  static constexpr u32 kFrameBufferAlignment = 0x10000;

  // Creates the render thread suspended from `descriptor`, allocates the buffers and lists in heap
  // `heapIndex` and publishes the queue.
  static u32 Construct(u32 queue, u32 tripleBuffer, u32 heapIndex, u32 listCount, u32 slotCount, u32 unitsPerBuffer,
                       u64 ownerThread, u32 startupCallback, u32 descriptor);
  static void Destruct(u32 queue);
  static void DeletingDestructor(u32 queue, u32 flags);

  // The next share table when one is set, else the current one (0 when neither).
  static u32 GetShareTable(u32 queue);
  static void SetNextShareTable(u32 queue, u32 table);
  // The job manager's phase filter on a worker: 1 when the calling slot runs `phase`.
  static u32 EnterPhase(u32 phase, u32 slot);
  // The job manager's end-of-phase routine: ends the calling thread's list when the next phase
  // belongs to another slot's share.
  static u32 EndListIfNextPhaseForeign(u32 phase, u32 slot);

  // Recording, on the calling thread's list (the list of its thread slot). BeginCommand gives the
  // space for the command `header` describes (no room check without a header), or 0 when the
  // thread has no list or the command does not fit; EndCommand commits it.
  static u32 BeginCommand(u32 queue, u32 header);
  static void EndCommand(u32 queue, u32 header);
  // The calling thread's record list, or 0.
  static u32 ThreadList(u32 queue);
  // Recorders without payload; `buffer` is the caller's 16-byte-aligned header buffer.
  static void Push61(u32 buffer);
  static void Push62(u32 buffer);
  static void Push67(u32 buffer);
  // Writes the end-of-list command at the write position without committing it; its address or 0.
  static u32 Push66(u32 buffer, u32 payloadUnits);
  // Ends the calling thread's list and counts the end command.
  static void EndThreadList(u32 queue);

  // Render thread, every registered thread parked: advance the buffer indices, swap the frame-call
  // sides, step the job manager and reset the lists.
  static void AdvanceFrame(u32 queue);
  // Snapshot of the record lists into the replay lists, and the record lists laid out afresh in the
  // record buffer by the current share table.
  static void ResetLists(u32 queue);
  // Runs the replay lists' commands from the replay buffer, list by list.
  static void Replay(u32 queue);

  // The records of `table` before its end record, or -1 when it has none within
  // kMaxShareRecords + 1 records (such a table is refused).
  static s32 ShareTableRecordCount(u32 table);
};
GUEST_OFFSET(RenderCommandQueue, startupCallback, 0x10);
GUEST_OFFSET(RenderCommandQueue, ownerThread, 0x50);
GUEST_OFFSET(RenderCommandQueue, slotLists, 0x74);
GUEST_SIZE(RenderCommandQueue, 0x78);

// The render command queue singleton, 0 when there is none.
extern guest::Global<be<u32>> RenderCommandQueueInstance;

extern guest::ClassTable RenderCommandQueueTable;

}  // namespace game
