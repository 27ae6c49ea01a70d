// The object sequencer: runs one object at a time out of a sequence. It holds the current object,
// which game code steps, draws and asks through it each frame, and at most one pending creator of
// the next object. A current object that reports state 4 is destroyed; with no current object a
// pending creator builds the next one and is freed (creators own nothing). One sequencer is the
// program's current one at a time.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct ObjectSequencerParams {
  /*0x00*/ be<u32> creatorArgument;
  /*0x04*/ be<s32> reserved;
  /*0x08*/ be<s32> targetId;
  /*0x0C*/ be<u32> trackTarget;

  static u32 Construct(u32 params);
};
GUEST_SIZE(ObjectSequencerParams, 16);

// Class-table slots of a sequenced object.
inline constexpr u32 kSequencedGetIdSlot = 6;
inline constexpr u32 kSequencedGetStateSlot = 7;
inline constexpr u32 kSequencedNotifySlot = 8;
inline constexpr u32 kSequencedDrawSlot = 9;
inline constexpr u32 kSequencedStepSlot = 10;
inline constexpr u32 kSequencedFinished = 4;
// A creator's first operation builds the next object from the creator argument.
inline constexpr u32 kSequencedCreatorBuildSlot = 0;

struct ObjectSequencer {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> current;  // the running object, or 0
  /*0x08*/ be<u32> next;     // the pending creator, or 0
  /*0x0C*/ be<u32> creatorArgument;
  /*0x10*/ ObjectSequencerParams params;
  /*0x20*/ be<u32> started;
  /*0x24*/ be<u32> targetReached;

  static constexpr u32 kAdvanceSlot = 1;

  static u32 Construct(u32 sequencer, u32 params);
  static void Destruct(u32 sequencer);
  static void DeletingDestructor(u32 sequencer, u32 flags);
  static void Update(u32 sequencer);
  static void Advance(u32 sequencer);
  static void PromoteNext(u32 sequencer);
  static u32 IsIdle(u32 sequencer);
  // The current object's step; nothing without one.
  static void ForwardToCurrent(u32 sequencer);
  static u32 DrawCurrent(u32 sequencer);
  static s32 GetCurrentId(u32 sequencer);
};
GUEST_OFFSET(ObjectSequencer, next, 0x08);
GUEST_SIZE(ObjectSequencer, 0x28);

extern guest::Global<be<u32>> ActiveObjectSequencer;
extern guest::ClassTable ObjectSequencerTable;

// Stores `creator` as the sequencer's pending creator.
void StoreThirdWord(u32 sequencer, u32 creator);

}  // namespace game
