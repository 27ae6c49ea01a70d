// The motion state of one driven joint, as the MoHo component keeps it: the current rotation and
// position with their times, the target the motion blends towards, a queued next target, the start
// of the position blend, three work matrices of the pose routines and the joint's channel type.
// Times and durations are in motion time.
#pragma once

#include "game/core/matrix.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

struct TransformKey {
  /*0x00*/ be<f32> rotation[4];  // quaternion
  /*0x10*/ be<f32> position[4];  // w = 1
  /*0x20*/ be<f32> time;         // current: time; target and queued: duration (queued 0.0 = none)
  /*0x24*/ be<f32> blendTime;    // current: blend time; target and queued: blend duration
  /*0x28*/ u8 pad_28[8];
};
GUEST_SIZE(TransformKey, 48);

struct TransformRecord {
  /*0x000*/ TransformKey current;
  /*0x030*/ TransformKey target;
  /*0x060*/ TransformKey queued;
  /*0x090*/ be<f32> startRotation[4];
  /*0x0A0*/ be<f32> startPosition[4];  // where the position blend starts
  /*0x0B0*/ Matrix44 matrices[3];       // the third's translation row: the joint's base offset
  /*0x170*/ be<u32> tailWord;
  /*0x174*/ u8 channelType;
  /*0x175*/ u8 tailByte;
  /*0x176*/ u8 pad_176[10];
};
GUEST_OFFSET(TransformRecord, target, 0x030);
GUEST_OFFSET(TransformRecord, queued, 0x060);
GUEST_OFFSET(TransformRecord, startPosition, 0x0A0);
GUEST_OFFSET(TransformRecord, matrices, 0x0B0);
GUEST_OFFSET(TransformRecord, channelType, 0x174);
GUEST_SIZE(TransformRecord, 384);

}  // namespace game
