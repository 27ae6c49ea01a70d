#include "game/entity/motion/joint_pose.h"

#include <cmath>
#include <cstddef>

#include "console/crt/math.h"
#include "console/gfxutil/matrix_multiply.h"
#include "game/core/angle.h"
#include "game/core/matrix.h"
#include "game/core/rotation.h"
#include "game/core/sine_table.h"
#include "game/core/vector.h"
#include "game/entity/motion/cmmd_component.h"
#include "game/entity/motion/entity_model.h"
#include "game/entity/motion/moho_component.h"
#include "game/entity/motion/motion_keys.h"
#include "game/entity/motion/transform_record.h"
#include "game/entity/play_state.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Below the smallest weight the blend has ended: the joint shows its target.
GUEST_CONST(be<f32>, JointLowWeightReplacement, guest::kDataSegment, 0.0f);
// A twist node halfway between the joint and the next one takes half the twist.
GUEST_CONST(be<f32>, JointTwistShare, guest::kDataSegment, 0.5f);
// Negative, as in the decomposition of Matrix44::GetRotationXYX, so the split finds the same third
// angle that SetRotationXYX was given; its length does not matter.
GUEST_CONST(be<f32>, JointProbeLength, guest::kDataSegment, -1.0f);
// The band of Matrix44::GetRotationXYX: above the rounding of a built rotation, far below a
// visible tilt.
GUEST_CONST(be<f32>, JointAlignmentLow, guest::kDataSegment, -1.0e-5f);
GUEST_CONST(be<f32>, JointAlignmentHigh, guest::kDataSegment, 1.0e-5f);
// A quarter of a model unit: more than a step of any motion moves the root in one frame.
GUEST_CONST(be<f32>, JointPositionTolerance, guest::kDataSegment, 0.25f);
// Twice the horizontal tolerance: landings and jumps move the root further up and down than along.
GUEST_CONST(be<f32>, JointHeightTolerance, guest::kDataSegment, 0.5f);
// Two frames of motion time: a far target reached in less looks like a jump anyway.
GUEST_CONST(be<f32>, JointJumpBlendLimit, guest::kDataSegment, 2.0f);

namespace {

using maths::Float4;
using maths::Float44;

// a - (a - b) x w with one rounding after the difference and one after the multiply-subtract.
f32 BlendAngle(f32 a, f32 b, f32 w) {
  const f32 d = a - b;
  return -std::fma(d, w, -a);
}

f32 WrapJointAngle(f32 v, const maths::AngleRange& range) {
  if (v > range.half_turn) return v - range.full_turn;
  if (v < range.range_low) return v + range.full_turn;
  return v;
}

// Moves the start a turn toward the target when they lie more than half a turn apart.
f32 UnwrapStart(f32 start, f32 target, const maths::AngleRange& range) {
  if (target > start) {
    if (target - start > range.half_turn) return start + range.full_turn;
  } else if (start - target > range.half_turn) {
    return start - range.full_turn;
  }
  return start;
}

u32 Field(u32 record, size_t offset) { return record + static_cast<u32>(offset); }

Float44 Transposed(const Float44& m) {
  Float44 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out.m[r][c] = m.m[c][r];
  }
  return out;
}

// The matrix of CMMD node-map entry `entry`: the model's node matrix, or its transform for a node
// the model lacks; 0 without a node map, a model or a node table.
u32 TwistNodeMatrix(u32 component, u32 entry) {
  const u32 cmmd = MohoAt(component)->cmmd;
  const u32 model = cmmd != 0 ? static_cast<u32>(CmmdAt(cmmd)->model) : 0;
  if (model == 0) return 0;
  const u16 index = CmmdComponent::GetNodeIndex(cmmd, entry);
  return index == kNoModelNode ? ModelTransformMatrix(model) : ModelNodeMatrix(model, index);
}

void StoreRotationRows(u32 destination, const Float44& m) {
  if (destination == 0) return;
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 4; ++c) guest::StoreF32(destination + 16 * r + 4 * c, m.m[r][c]);
  }
}

void PrepareSwingTwistTarget(u32 record) {
  const maths::AngleRange range = maths::LoadAngleRange();
  TransformRecord* r = TransformRecordAt(record);
  const u32 targetMatrix = Field(record, offsetof(TransformRecord, targetMatrix));
  const Float44 last = maths::LoadMatrix(Field(record, offsetof(TransformRecord, poseMatrix)));
  Matrix44::SetRotationEulerAngle16(targetMatrix, Field(record, offsetof(TransformRecord, target.rotation)));
  if (r->twistFlag != 0) {
    // The twist about x is split: the twist node takes its share, the joint keeps the rest.
    guest::StackFrame frame;
    const u32 angles = frame.Alloc(16);
    Matrix44::GetRotationXYX(targetMatrix, angles);
    const f32 a0 = guest::LoadF32(angles);
    f32 s = a0 + guest::LoadF32(angles + 8);
    if (s >= range.half_turn) s = s - range.full_turn;
    if (s <= range.range_low) s = s + range.full_turn;
    const f32 twist = s * static_cast<f32>(*JointTwistShare);
    r->target.rotation[3] = twist;
    guest::StoreF32(angles + 8, twist - a0);
    Matrix44::SetRotationXYX(targetMatrix, angles);
    r->startRotation[3] = UnwrapStart(r->current.rotation[3], twist, range);
  }

  // The turn from the target to the last matrix, split into the angles EvaluateChannelType7 blends.
  const Float44 back = Transposed(maths::LoadMatrix(targetMatrix));
  Float4 p = maths::Transform(maths::Transform({1.0f, 0.0f, 0.0f, 0.0f}, last), back);
  Float4 q = maths::Transform(maths::Transform({0.0f, 0.0f, static_cast<f32>(*JointProbeLength), 0.0f}, last), back);
  const f32 low = *JointAlignmentLow;
  const f32 high = *JointAlignmentHigh;
  f32 rx = 0.0f;
  f32 ry = 0.0f;
  if (p[1] >= low && p[1] <= high && p[2] >= low && p[2] <= high) {
    if (p[0] < 0.0f) ry = range.half_turn;
  } else {
    rx = console::crt::atan2f(p[1], -p[2]);
    const Float44 undoX = maths::RotationX(-rx);
    p = maths::Transform(p, undoX);
    q = maths::Transform(q, undoX);
    ry = console::crt::atan2f(-p[2], p[0]);
    q = maths::Transform(q, maths::RotationY(-ry));
  }
  const f32 rz = WrapJointAngle(console::crt::atan2f(q[1], -q[2]) + rx, range);
  r->target.rotation[0] = rx;
  r->target.rotation[1] = ry;
  r->target.rotation[2] = rz;
}

}  // namespace

void PrepareRecordTarget(u32 record) {
  TransformRecord* r = TransformRecordAt(record);
  const u8 type = r->channelType;
  if (type == kSwingTwistChannels) {
    PrepareSwingTwistTarget(record);
    return;
  }
  const maths::AngleRange range = maths::LoadAngleRange();
  const f32 unit = *SineTableStep;  // 65536 units a turn
  const u32 keys = Field(record, offsetof(TransformRecord, target.rotation));
  for (u32 c = 0; c < 3; ++c) {
    if (((type >> c) & 1) == 0) continue;
    const f32 start = r->current.rotation[c];
    const f32 target = static_cast<f32>(static_cast<s16>(guest::Load32(keys + 4 * c) & 0xFFFF)) * unit;
    r->target.rotation[c] = target;
    r->startRotation[c] = UnwrapStart(start, target, range);
  }
}

void EvaluateChannelPose(u32 component, u32 record, u32 /*unused*/, u32 joint, u32 destination, f32 w) {
  TransformRecord* r = TransformRecordAt(record);
  const f32 epsilon = *MotionKeyScale;
  const bool blend = w >= epsilon;
  if (w < epsilon) {
    for (u32 k = 0; k < 4; ++k) r->current.rotation[k] = r->target.rotation[k];
  }
  const maths::AngleRange range = maths::LoadAngleRange();
  be<f32>* q0 = r->current.rotation;
  const be<f32>* q1 = r->target.rotation;
  const be<f32>* q3 = r->startRotation;
  const u32 angles = Field(record, offsetof(TransformRecord, current.rotation));
  switch (r->channelType) {
    case 2:
    case 10:
      if (blend) q0[1] = BlendAngle(q1[1], q3[1], w);
      q0[1] = WrapJointAngle(q0[1], range);
      Matrix44::SetRotationY(destination, q0[1]);
      break;
    case 4:
      if (blend) q0[2] = BlendAngle(q1[2], q3[2], w);
      q0[2] = WrapJointAngle(q0[2], range);
      Matrix44::SetRotationZ(destination, q0[2]);
      break;
    case 6:
    case 14:
      if (blend) {
        q0[1] = BlendAngle(q1[1], q3[1], w);
        q0[2] = BlendAngle(q1[2], q3[2], w);
      }
      q0[1] = WrapJointAngle(q0[1], range);
      q0[2] = WrapJointAngle(q0[2], range);
      Matrix44::SetRotationYZ(destination, angles);
      break;
    case 3:
      if (r->twistFlag == 0) {
        if (blend) {
          q0[0] = BlendAngle(q1[0], q3[0], w);
          q0[1] = BlendAngle(q1[1], q3[1], w);
        }
        Matrix44::SetRotationEuler(destination, angles);
        break;
      }
      // The joint keeps its bend; its twist goes to the twist nodes.
      if (blend) q0[1] = BlendAngle(q1[1], q3[1], w);
      Matrix44::SetRotationY(destination, q0[1]);
      q0[0] = WrapJointAngle(BlendAngle(q1[0], q3[0], w), range);
      {
        const bool elbowSide = joint == 7;
        Float44 twist = maths::RotationX(q0[0]);
        if (r->twistFlag == 2) {
          twist = maths::RotationX(q0[0] * static_cast<f32>(*JointTwistShare));
          StoreRotationRows(TwistNodeMatrix(component, elbowSide ? 31 : 32), twist);
        }
        StoreRotationRows(TwistNodeMatrix(component, elbowSide ? 27 : 28), twist);
      }
      break;
    default:
      if (blend) {
        LerpVector4(angles, Field(record, offsetof(TransformRecord, startRotation)),
                    Field(record, offsetof(TransformRecord, target.rotation)), w);
      }
      Matrix44::SetRotationEuler(destination, angles);
      break;
  }
}

void EvaluateChannelType7(u32 component, u32 record, u32 /*unused*/, u32 joint, u32 destination, f32 w) {
  const f32 epsilon = *MotionKeyScale;
  if (w < epsilon) w = *JointLowWeightReplacement;
  TransformRecord* r = TransformRecordAt(record);
  const f32 x = r->target.rotation[0];
  r->current.rotation[0] = x;
  r->current.rotation[1] = static_cast<f32>(r->target.rotation[1]) * w;
  r->current.rotation[2] = std::fma(static_cast<f32>(r->target.rotation[2]), w, -x);
  {
    guest::StackFrame frame;
    const u32 turn = frame.Alloc(sizeof(Matrix44));
    Matrix44::SetRotationXYX(turn, Field(record, offsetof(TransformRecord, current.rotation)));
    console::gfxutil::MatrixMultiply(destination, turn, Field(record, offsetof(TransformRecord, targetMatrix)));
  }
  if (r->twistFlag != 0) {
    const f32 twist = w >= epsilon ? BlendAngle(r->target.rotation[3], r->startRotation[3], w)
                                   : static_cast<f32>(r->target.rotation[3]);
    r->current.rotation[3] = twist;
    const u32 entry = joint == 13 ? 29 : joint == 17 ? 30 : joint == 6 ? 25 : 26;
    StoreRotationRows(TwistNodeMatrix(component, entry), maths::RotationX(twist));
  }
  const u32 pose = Field(record, offsetof(TransformRecord, poseMatrix));
  for (u32 k = 0; k < 16; ++k) guest::Store32(pose + 4 * k, guest::Load32(destination + 4 * k));
}

void ScalePositionTarget(u32 record, f32 scale) {
  TransformRecord* r = TransformRecordAt(record);
  if (r->target.blendTime <= static_cast<f32>(*JointJumpBlendLimit) &&
      PositionTargetDiffers(Field(record, offsetof(TransformRecord, startPosition)),
                            Field(record, offsetof(TransformRecord, target.position))) == 1) {
    r->target.blendTime = 1.0f;
  }
  if (scale != 0.0f) {
    r->target.position[0] = r->target.position[0] * scale;
    r->target.position[2] = r->target.position[2] * scale;
  }
}

u32 PositionTargetDiffers(u32 a, u32 b) {
  if (PlayState->playMode == 1) return 0;
  const f32 across = *JointPositionTolerance;
  const f32 up = *JointHeightTolerance;
  const f32 dx = guest::LoadF32(a) - guest::LoadF32(b);
  const f32 dy = guest::LoadF32(a + 4) - guest::LoadF32(b + 4);
  const f32 dz = guest::LoadF32(a + 8) - guest::LoadF32(b + 8);
  return std::fabs(dx) > across || std::fabs(dy) > up || std::fabs(dz) > across ? 1 : 0;
}

}  // namespace game
