// The play-state words shared by many subsystems: the fighting entities by slot, a deferred flag
// that changes only between frames (from a request made during a frame), a countdown and the time
// scale of motion. Reset at start-up.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct PlayStateGlobals {
  /*0x00*/ be<u32> counterA;
  /*0x04*/ be<u32> counterB;
  /*0x08*/ be<u32> counterC;
  /*0x0C*/ be<s32> deferredFlagRequest;  // -1: none
  /*0x10*/ u8 switchA;
  /*0x11*/ u8 pad_011[3];
  /*0x14*/ be<u32> counterD;
  /*0x18*/ be<u32> playMode;      // not reset
  /*0x1C*/ be<u32> deferredFlag;  // written only between frames, from the request
  /*0x20*/ be<u32> context;       // not reset
  /*0x24*/ be<u32> period;
  /*0x28*/ be<u32> option;
  /*0x2C*/ be<u32> counterE;
  /*0x30*/ be<u32> counterF;
  /*0x34*/ be<u32> counterG;
  /*0x38*/ be<u32> counterH;
  /*0x3C*/ be<u32> counterI;
  /*0x40*/ be<s32> countdown;
  /*0x44*/ be<u32> countdownStepRequest;  // not reset
  /*0x48*/ u8 switchB;
  /*0x49*/ u8 pad_049[3];
  /*0x4C*/ be<f32> timeScale;
  /*0x50*/ be<u32> counterJ;
  /*0x54*/ be<u32> limit;
  /*0x58*/ be<u32> counterK;
};
GUEST_SIZE(PlayStateGlobals, 0x5C);

extern guest::Global<PlayStateGlobals> PlayState;

// The fighting entities by slot (0 = empty); slots 0 and 1 are the two fighters the camera frames.
// Not reset here: the entity build queue and the participant assignment fill it.
inline constexpr u32 kEntitySlotCount = 9;
extern guest::Global<be<u32>[kEntitySlotCount]> EntitySlotTable;
// The position in the 256-entry random byte table that entity code reads and advances.
extern guest::Global<u8> RandomByteCursor;
// Set to 1 once the record-stream state has been reset at start-up.
extern guest::Global<be<u32>> RecordStreamReady;

void ResetPlayStateGlobals();
// The reset, then the context word = `context`. A pending deferred-flag request is lost: callers
// that keep it save and restore it around the call.
void ResetPlayStateGlobalsWithContext(u32 context);
// Entry `index` of EntitySlotTable; 0 for an index outside 0..8.
u32 GetEntitySlotTableEntry(s32 index);
void RequestDeferredFlag(s32 value);
s32 GetRequestedDeferredFlag();
u32 HasDeferredFlagRequest();
void ClearDeferredFlagRequest();
void SetPlayStateOption(u32 value);
// When a step is due: the countdown becomes 0 during an online match (the game object table's
// second header word set), else a negative countdown its absolute value and a positive one one
// less; then the step request is cleared. Nothing when no step is due.
void StepPlayStateCountdown();
// The time scale times the display's frame step.
f32 GetScaledFrameTime();

}  // namespace game
