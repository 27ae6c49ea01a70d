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

  // Command payloads (render_command_payloads.cpp). Every recorder takes the caller's 16-byte
  // aligned scratch buffer first and records on the calling thread's list. It asks for room with
  // the command's true size: without a list or without room the command is dropped and counted.
  // A handle argument is the address of a Handle {id, object}; the object is copied as it is now.
  static void Push3(u32 scratch, u32 state, u32 value);
  static void Push4(u32 scratch, u32 sampler, u32 state, u32 value);
  static void Push5(u32 scratch, u32 handle);
  // Stores a, c, b.
  static void Push6(u32 scratch, u32 handle, u32 a, u32 b, u32 c);
  // Stores c, b, a.
  static void Push8(u32 scratch, u32 handle, u32 a, u32 b, u32 c);
  static void Push9(u32 scratch, u32 handle);
  static void Push10(u32 scratch, u32 handle);
  static void Push12(u32 scratch, u32 indexBuffer);
  static void Push14(u32 scratch, u32 stream, u32 buffer, u32 offset, u32 stride);
  static void Push15(u32 scratch, u32 type, u32 baseVertex, u32 startIndex, u32 primitiveCount);
  // count x stride vertex bytes copied into the command.
  static void Push18(u32 scratch, u32 type, u32 count, u32 stride, u32 vertices);
  // Float4 constants of registers first .. first + count - 1; the run is cut at register 255.
  static void Push19(u32 scratch, u32 first, u32 source, u32 count);
  static void Push25(u32 scratch, u32 first, u32 words, u32 count);
  static void Push26(u32 scratch, u32 first, u32 source, u32 count);
  static void Push32(u32 scratch, u32 first, u32 words, u32 count);
  // Viewport record {x, y, width, height, f32 min depth, f32 max depth}.
  static void Push33(u32 scratch, u32 viewport);
  static void Push34(u32 scratch, u32 handle, u32 value);
  static void Push35(u32 scratch, u32 texture, u32 sampler);
  static void Push36(u32 scratch, u32 index, u32 surfaceWord);
  static void Push37(u32 scratch, u32 index, u32 resultWord);
  static void Push38(u32 scratch);
  static void Push39(u32 scratch, u32 surfaceWord);
  static void Push40(u32 scratch, u32 resultWord);
  static void Push43(u32 scratch, u32 resource);
  static void Push44(u32 scratch, u32 resource);
  static void Push49(u32 scratch, u32 resourceWord);
  static void Push52(u32 scratch, u32 count, u32 rects, u32 flags, u32 colour, f32 depth, u32 stencil);
  static void Push53(u32 scratch, u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, f32 f, u32 s1, u32 s2);
  // `size` bytes from `source` for `routine`, a registered console function.
  static void Push56(u32 scratch, u32 routine, u32 source, u32 size);
  static void Push60(u32 scratch, u32 a, u32 b, u32 c);
  static void Push63(u32 scratch, u32 a, u32 b);
  // Rectangle {left, top, right, bottom}.
  static void Push64(u32 scratch, u32 rect);
  static void Push65(u32 scratch);

  // Executors, on the render thread with the device held; the argument is the command.
  static void Execute3(u32 command);
  static void Execute14(u32 command);
  static void Execute15(u32 command);
  static void Execute19(u32 command);
  static void Execute20(u32 command);
  static void Execute21(u32 command);
  static void Execute22(u32 command);
  static void Execute23(u32 command);
  static void Execute24(u32 command);
  static void Execute25(u32 command);
  static void Execute26(u32 command);
  static void Execute27(u32 command);
  static void Execute28(u32 command);
  static void Execute29(u32 command);
  static void Execute30(u32 command);
  static void Execute31(u32 command);
  static void Execute32(u32 command);
  static void Execute35(u32 command);
  static void Execute38(u32 command);
  static void Execute41(u32 command);
  static void Execute42(u32 command);
  static void Execute49(u32 command);
  static void Execute52(u32 command);
  static void Execute53(u32 command);
  static void Execute56(u32 command);
};
GUEST_OFFSET(RenderCommandQueue, startupCallback, 0x10);
GUEST_OFFSET(RenderCommandQueue, ownerThread, 0x50);
GUEST_OFFSET(RenderCommandQueue, slotLists, 0x74);
GUEST_SIZE(RenderCommandQueue, 0x78);

// The render command queue singleton, 0 when there is none.
extern guest::Global<be<u32>> RenderCommandQueueInstance;

extern guest::ClassTable RenderCommandQueueTable;

// Command 5 with a copy of the vertex-declaration Handle at `handle`.
void RecordSetVertexDeclaration(u32 handle);

// The render stages' executors: command 4 (one sampler state), 18 (inline vertices) and 65 (the
// device states back to fixed values).
void ReplaySamplerState(u32 command);
void ReplayInlineVertices(u32 command);
void ReplayDeviceStateReset(u32 command);

// The arguments the effect-pass executors hand on: commands 6 and 8 store them in different orders.
struct EffectPassArguments {
  u32 object, a, b, c;
};
EffectPassArguments DecodeEffectPassByIndex(u32 command);
EffectPassArguments DecodeEffectPassByName(u32 command);

// Commands dropped for want of a list or of room, per record list (kDropsWithoutList: no list),
// since the start of the process.
inline constexpr u32 kDropsWithoutList = 16;
u64 RenderCommandDrops(u32 list);

// Four f32 per float-constant register 0-255, owned by the render thread: the component commands
// change entries here and send the whole entry.
struct FloatConstantShadow {
  /*0x000*/ be<f32> entries[256][4];
};
GUEST_SIZE(FloatConstantShadow, 4096);
extern guest::Global<FloatConstantShadow> ShadowVertexFloatConstants;
extern guest::Global<FloatConstantShadow> ShadowPixelFloatConstants;

}  // namespace game
