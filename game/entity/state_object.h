// The base of every tagged entity: the current state (state id, sub-state and parameter with the
// previous triple, a sides-swapped flag), a state timer with its start value, scale, orientation
// and reference-point vectors, links to the motion controller, the lMoG component and the model,
// the body nodes, and the two parameter blocks that scripts and components write.
//
// Every state change goes through StateObject::SetState (directly, through RunSetterWithFlag or
// through the motion controller). A packed state is the state id in bits 0..14 and the mirror bit
// 15; the higher bits reach only the lMoG hand-over.
#pragma once

#include "game/core/serial_object.h"
#include "game/entity/state_parameters.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kBodyNodeCount = 20;
// bodyNodes and the words after it, up to stateId: one run the constructor clears.
inline constexpr u32 kBodyNodeRunWords = 58;
inline constexpr u32 kPackedStateIdMask = 0x7FFF;
inline constexpr u32 kPackedStateMirrorBit = 0x8000;

struct StateObject {
  /*0x000*/ SerialObject base;
  /*0x018*/ be<f32> stateTimer;       // frames
  /*0x01C*/ be<f32> stateTimerStart;  // stateTimer when the state was entered
  /*0x020*/ be<u32> motionMirrored;   // non-zero: scripts set the mirror bit of the states they request
  /*0x024*/ be<u32> motionControl;    // MctlComponent, a node of the entity's component list
  /*0x028*/ be<u32> lmogLink;         // the lMoG component
  /*0x02C*/ be<u32> word2C;
  /*0x030*/ be<s32> scriptState;
  /*0x034*/ be<s32> word34;
  /*0x038*/ be<u32> scriptValue;
  /*0x03C*/ be<u32> pad_03C;  // not written
  /*0x040*/ be<f32> scale[3];
  /*0x04C*/ be<u32> pad_04C;  // not written
  /*0x050*/ be<u32> profileCode;  // divided by 100: a save slot
  /*0x054*/ be<u32> modelObject;  // the entity's model (a ModelInstanceBase)
  /*0x058*/ be<u32> word58;
  /*0x05C*/ be<u32> stateLogMode;   // 0: every state change also goes to the lMoG component
  /*0x060*/ be<u32> partnerEntity;  // linked entity
  /*0x064*/ be<u32> words64[3];
  /*0x070*/ be<u32> bodyNodes[kBodyNodeCount];  // 0 bodyNode, 3 topNode, 15 spanNodeA, 19 spanNodeB
  /*0x0C0*/ be<u32> wordsC0[kBodyNodeRunWords - kBodyNodeCount];
  /*0x158*/ be<u32> stateId;  // 0..32767
  /*0x15C*/ be<u32> subState;
  /*0x160*/ be<u32> stateParam;
  /*0x164*/ be<u32> stateAux;  // 0 at every state change
  /*0x168*/ be<u32> prevStateId;
  /*0x16C*/ be<u32> prevSubState;
  /*0x170*/ be<u32> prevStateParam;
  /*0x174*/ be<u32> sidesSwapped;  // 1 when the state was entered with the mirror bit
  /*0x178*/ be<u32> stateFlagA;
  /*0x17C*/ be<u32> stateCounters[2];
  /*0x184*/ be<u32> stateCounterIndex;  // 0 or 1
  /*0x188*/ be<u32> pad_188[2];  // not written
  /*0x190*/ be<f32> angles[4];   // y the yaw
  /*0x1A0*/ be<f32> location[4];  // x, y, z, 1: the reference point
  /*0x1B0*/ be<u32> locationRef;  // the entity's position: four floats, `location` from construction
  /*0x1B4*/ be<u32> pad_1B4[3];  // not written
  /*0x1C0*/ be<f32> vectorC[4];
  /*0x1D0*/ be<f32> vectorD[4];
  /*0x1E0*/ be<f32> vectorE[4];
  /*0x1F0*/ be<f32> vectorF[4];
  /*0x200*/ be<f32> vectorG[4];
  /*0x210*/ be<u32> pad_210[4];  // not written
  /*0x220*/ be<u32> words220[3];
  /*0x22C*/ be<f32> scaleMultiplier;  // second factor of the target height scale
  /*0x230*/ be<f32> scaleBase;        // first factor of the target height scale
  /*0x234*/ be<u32> word234;          // 128 from construction
  /*0x238*/ u8 bytes238[3];
  /*0x23B*/ u8 pad_23B;  // not written
  /*0x23C*/ u8 byte23C;
  /*0x23D*/ u8 offCameraFlag;
  /*0x23E*/ u8 bytes23E[12];
  /*0x24A*/ u8 pad_24A[2];  // not written
  /*0x24C*/ be<u32> word24C;
  /*0x250*/ be<u32> word250;  // 3 from construction
  /*0x254*/ StateParameterBlock params;   // the live block
  /*0x384*/ StateParameterBlock params2;
  /*0x4B4*/ u8 pad_4B4[12];

  // Class-table slots: the deleting destructor first (SerialObject's), then the entity classes'
  // update hook, then OnStateEntered.
  static constexpr u32 kDeletingDestructorSlot = SerialObject::kDeletingDestructorSlot;
  static constexpr u32 kUpdateHookSlot = SerialObject::kSlotCount;
  static constexpr u32 kOnStateEnteredSlot = kUpdateHookSlot + 1;
  static constexpr u32 kSlotCount = kOnStateEnteredSlot + 1;

  // Builds the base (listed in the registry's serial list) and every field; returns the object.
  static u32 Construct(u32 object);
  static void Destruct(u32 object);
  static u32 DeletingDestructor(u32 object, u32 flags);
  // Nothing: the entity classes give it their behaviour.
  static void OnStateEntered(u32 object);

  // Enters a state: the previous triple remembered, the counters and stateAux cleared, the timers
  // set from `duration` (snapped to whole display frame steps on a 50/25 Hz display), the motion
  // controller given the state's motion record, OnStateEntered when `notify` is set, and with
  // stateLogMode 0 the change handed to the lMoG component.
  static void SetState(u32 object, u32 packedState, u32 subState, u32 parameter, u32 notify, f32 duration);

  // 1 when the state id is one of the named ones, else 0.
  static u32 IsState2000Or2002Or2004(u32 object);
  static u32 IsState2001Or2003Or2005(u32 object);
};
GUEST_OFFSET(StateObject, stateTimer, 0x018);
GUEST_OFFSET(StateObject, motionControl, 0x024);
GUEST_OFFSET(StateObject, scriptState, 0x030);
GUEST_OFFSET(StateObject, scale, 0x040);
GUEST_OFFSET(StateObject, modelObject, 0x054);
GUEST_OFFSET(StateObject, stateLogMode, 0x05C);
GUEST_OFFSET(StateObject, partnerEntity, 0x060);
GUEST_OFFSET(StateObject, bodyNodes, 0x070);
GUEST_OFFSET(StateObject, stateId, 0x158);
GUEST_OFFSET(StateObject, subState, 0x15C);
GUEST_OFFSET(StateObject, prevStateId, 0x168);
GUEST_OFFSET(StateObject, sidesSwapped, 0x174);
GUEST_OFFSET(StateObject, angles, 0x190);
GUEST_OFFSET(StateObject, location, 0x1A0);
GUEST_OFFSET(StateObject, locationRef, 0x1B0);
GUEST_OFFSET(StateObject, scaleMultiplier, 0x22C);
GUEST_OFFSET(StateObject, scaleBase, 0x230);
GUEST_OFFSET(StateObject, word234, 0x234);
GUEST_OFFSET(StateObject, offCameraFlag, 0x23D);
GUEST_OFFSET(StateObject, word250, 0x250);
GUEST_OFFSET(StateObject, params, 0x254);
GUEST_OFFSET(StateObject, params2, 0x384);
GUEST_SIZE(StateObject, 0x4C0);

extern guest::ClassTable StateObjectTable;

// Multiplies a frame count given to SetFrameTimer on a 50/25 Hz display.
extern guest::Constant<be<f32>> StateTimerPalFactor;
// Added to duration / frame step before the truncation that snaps a state's duration.
extern guest::Constant<be<f32>> StateTimerSnapOffset;

// SetState with notify 1.
void RunSetterWithFlag(u32 object, u32 packedState, u32 subState, u32 parameter, f32 duration);
// SetState(packed, 0, 0, notify 1, duration 0.0).
void RunSetterWithFlagZeroVector(u32 object, u32 packedState);
// Both timers = the frame count as a float, times StateTimerPalFactor on a 50/25 Hz display.
void SetFrameTimer(u32 object, s32 frames);
// Both timers = value.
void SetEntityFrameTime(u32 object, f32 value);

}  // namespace game
