// The motion state of one driven joint, as the MoHo component keeps it: the current rotation and
// position with their times, the target the motion blends towards, a queued next target, the start
// of the blends, three matrices of the pose routines, where the joint's matrix goes in the model
// and the joint's channel type. Times and durations are in motion time.
//
// Rotations are angle vectors once a target is prepared: x, y and z in radians, w the twist of a
// swing-twist joint. Before that, the target's present channels hold raw 16-bit angle keys.
#pragma once

#include "game/core/matrix.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

struct TransformKey {
  /*0x00*/ be<f32> rotation[4];
  /*0x10*/ be<f32> position[4];  // w = 1
  /*0x20*/ be<f32> time;         // current: time; target and queued: duration (queued 0.0 = none)
  /*0x24*/ be<f32> blendTime;    // current: blend time; target and queued: blend duration
  /*0x28*/ u8 pad_28[8];
};
GUEST_SIZE(TransformKey, 48);

// Channel types: bit 0 x, bit 1 y, bit 2 z present, bit 3 keys stored as 8-bit values. Type 7 is
// a swing-twist joint, whose rotation is blended as a whole.
inline constexpr u8 kSwingTwistChannels = 7;

struct TransformRecord {
  /*0x000*/ TransformKey current;
  /*0x030*/ TransformKey target;
  /*0x060*/ TransformKey queued;
  /*0x090*/ be<f32> startRotation[4];  // where the rotation blend starts
  /*0x0A0*/ be<f32> startPosition[4];  // where the position blend starts
  /*0x0B0*/ Matrix44 poseMatrix;       // a swing-twist joint's last matrix
  /*0x0F0*/ Matrix44 targetMatrix;     // a swing-twist joint's target rotation
  /*0x130*/ Matrix44 restMatrix;       // the node's rest pose; its translation row: the base offset
  /*0x170*/ be<u32> destination;       // the model matrix the joint's matrix goes to
  /*0x174*/ u8 channelType;
  /*0x175*/ u8 twistFlag;  // 0: no twist nodes; 1: twist nodes; 2: twist nodes with a shared twist
  /*0x176*/ u8 pad_176[10];
};
GUEST_OFFSET(TransformRecord, current, 0x000);
GUEST_OFFSET(TransformRecord, target, 0x030);
GUEST_OFFSET(TransformRecord, queued, 0x060);
GUEST_OFFSET(TransformRecord, startRotation, 0x090);
GUEST_OFFSET(TransformRecord, startPosition, 0x0A0);
GUEST_OFFSET(TransformRecord, poseMatrix, 0x0B0);
GUEST_OFFSET(TransformRecord, targetMatrix, 0x0F0);
GUEST_OFFSET(TransformRecord, restMatrix, 0x130);
GUEST_OFFSET(TransformRecord, destination, 0x170);
GUEST_OFFSET(TransformRecord, channelType, 0x174);
GUEST_OFFSET(TransformRecord, twistFlag, 0x175);
GUEST_SIZE(TransformRecord, 384);

inline TransformRecord* TransformRecordAt(u32 address) { return guest::View<TransformRecord>(address); }

// Current, target and queued: rotation and position (0, 0, 0, 1), time and blend time 0.0; the
// start rotation and position (0, 0, 0, 1); the pose and target matrices identity. The rest matrix
// and the tail are left as they are.
void InitTransformRecord(u32 record);

}  // namespace game
