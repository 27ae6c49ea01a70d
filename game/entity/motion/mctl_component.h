// The MCTL component, an animated entity's motion controller: write links into the entity's state
// words, the playback rate of the current motion, the root-height scale with its blend, the
// target-position scale, the mirror switch of the motion decoder, the current motion record and a
// link to the entity's node map (CMMD).
//
// Three builders make it, each with its own constructor form; all three give the same state.
#pragma once

#include "game/core/tagged_node.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

struct MctlComponent {
  /*0x00*/ TaggedNode node;  // tag 'MCTL', payload the component
  /*0x20*/ be<u32> pad_20;   // not written
  /*0x24*/ be<f32> heightScale;      // the root height's scale in force
  /*0x28*/ be<f32> blendStartScale;  // the scale the current blend started from
  /*0x2C*/ be<f32> blendElapsed;
  /*0x30*/ be<f32> blendDuration;
  /*0x34*/ be<f32> targetScale;
  /*0x38*/ be<u32> followPartnerScale;  // non-zero: the target scale is the partner's
  /*0x3C*/ be<s32> partnerIndex;        // 0..8: EntitySlotTable's entry; else the entity's partner
  /*0x40*/ be<f32> heightOffset;
  /*0x44*/ be<u32> transitionStarted;
  /*0x48*/ be<s32> transitionCountdown;
  /*0x4C*/ be<u32> motionRecord;  // of the current state
  /*0x50*/ be<u32> jointMap;      // CmmdComponent, or 0
  /*0x54*/ be<u32> entity;        // the owning StateObject, or 0
  // Write links into the entity's state words (0 without an entity).
  /*0x58*/ be<u32> stateIdRef;
  /*0x5C*/ be<u32> subStateRef;
  /*0x60*/ be<u32> stateParamRef;
  /*0x64*/ be<u32> frameTimeRef;  // stateTimer
  /*0x68*/ be<u32> stateAuxRef;
  /*0x6C*/ be<u32> frameTime2Ref;  // stateTimerStart
  /*0x70*/ be<u32> mirror;         // non-zero: the motion decoder swaps left and right
  /*0x74*/ be<f32> auxScaleA;
  /*0x78*/ be<u32> auxWordA;
  /*0x7C*/ be<f32> positionScale;  // of a joint's new target x and z; 0.0 = none
  /*0x80*/ be<f32> playbackRate;
  /*0x84*/ be<u32> ownedObject;  // deleted with the component
  /*0x88*/ be<u32> auxWordB;
  /*0x8C*/ u8 scaleClass;        // selects the height-shaping constants
  /*0x8D*/ u8 pad_8D[3];
  /*0x90*/ be<f32> scaleOverride;  // 0.0 = none

  // Class-table slots after TaggedNode's.
  static constexpr u32 kSetStateSlot = TaggedNode::kSlotCount;
  static constexpr u32 kSetFrameTimeSlot = kSetStateSlot + 1;
  static constexpr u32 kResetMirrorAndScaleOverrideSlot = kSetFrameTimeSlot + 1;
  static constexpr u32 kSlotCount = kResetMirrorAndScaleOverrideSlot + 1;

  // The entity is the payload of the list's 'CHAR' node and the node map that of its 'CMMD' node
  // (0 when missing: a list without 'CHAR' leaves the entity and every link 0).
  static u32 ConstructFromList(u32 object, u32 listNode);
  // The entity given; the node map found in the list by its tag.
  static u32 ConstructFromListAndEntity(u32 object, u32 listNode, u32 entity);
  // Both given.
  static u32 Construct(u32 object, u32 entity, u32 jointMap);
  // Deletes the owned object, then the node; frees the memory when bit 0 of `flags` is set.
  static u32 DeletingDestructor(u32 object, u32 flags);

  // scaleClass 2, scaleOverride 0.0; then the entity's RunSetterWithFlag with the frame as a
  // float, or without an entity the words and the frame (both timers) through the links.
  static void SetState(u32 object, u32 stateId, u32 subState, u32 parameter, s32 frame);
  // The frame as a float through frameTimeRef.
  static void SetFrameTime(u32 object, s32 frame);
  static void ResetMirrorAndScaleOverride(u32 object);
  static void SetMotionRecord(u32 object, u32 record);

  // The scale eased toward `target`: a changed target restarts the blend from heightScale (which
  // is not written here) over blendDuration of scaled frame time; a duration below 1.0 ends it at
  // once (mctl_root_height.cpp).
  static f32 BlendHeightScale(u32 object, f32 target);
};
GUEST_OFFSET(MctlComponent, heightScale, 0x24);
GUEST_OFFSET(MctlComponent, followPartnerScale, 0x38);
GUEST_OFFSET(MctlComponent, motionRecord, 0x4C);
GUEST_OFFSET(MctlComponent, jointMap, 0x50);
GUEST_OFFSET(MctlComponent, frameTime2Ref, 0x6C);
GUEST_OFFSET(MctlComponent, playbackRate, 0x80);
GUEST_OFFSET(MctlComponent, scaleClass, 0x8C);
GUEST_OFFSET(MctlComponent, scaleOverride, 0x90);
GUEST_SIZE(MctlComponent, 0x94);

inline MctlComponent* MctlAt(u32 address) { return guest::View<MctlComponent>(address); }

extern guest::ClassTable MctlComponentTable;
// The length of a root-height blend; also the blend's reset value and a position tolerance of the
// joint pose routines.
extern guest::Constant<be<f32>> MctlDefaultBlendDuration;

}  // namespace game
