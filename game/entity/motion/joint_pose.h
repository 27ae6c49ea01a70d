// The pose routines of the transform records: a new target's raw angle keys turned into radians
// with the blend set to take the short way round, the rotation blended for the current weight and
// written as the joint's matrix (and, for joints with twist nodes, the twist nodes' matrices), and
// the two small routines used when a position target is switched.
//
// Weights run from 1.0 (the start of the blend) down to 0.0 (the target).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The weight a swing-twist joint uses below the smallest blending weight.
extern guest::Constant<be<f32>> JointLowWeightReplacement;
// The share of a joint's twist given to its twist node.
extern guest::Constant<be<f32>> JointTwistShare;
// The length of the second probe of the swing-twist split.
extern guest::Constant<be<f32>> JointProbeLength;
// A probe component within these limits counts as zero.
extern guest::Constant<be<f32>> JointAlignmentLow;
extern guest::Constant<be<f32>> JointAlignmentHigh;
// How far a new position target may lie from the start, along x or z and along y, before it counts
// as a jump.
extern guest::Constant<be<f32>> JointPositionTolerance;
extern guest::Constant<be<f32>> JointHeightTolerance;
// Position blends up to this long are taken as a jump when the target lies far away.
extern guest::Constant<be<f32>> JointJumpBlendLimit;

// Turns the target's raw keys of the channels the record's type has into radians, the current
// angle becoming the start; a swing-twist joint's target becomes its target matrix and the angles
// that lead there from its last matrix.
void PrepareRecordTarget(u32 record);
// The rotation of the record blended for weight `w`, written to `destination` (every channel type
// but the swing-twist one). The third argument is not read.
void EvaluateChannelPose(u32 component, u32 record, u32 unused, u32 joint, u32 destination, f32 w);
// The same for a swing-twist joint: its blended turn times its target matrix.
void EvaluateChannelType7(u32 component, u32 record, u32 unused, u32 joint, u32 destination, f32 w);
// A short blend to a far target becomes the marker duration 1.0; then the target's x and z are
// scaled by `scale` unless it is 0.0.
void ScalePositionTarget(u32 record, f32 scale);
// 1 when the two positions (three floats each) lie further apart than the tolerances on some axis;
// always 0 in play mode 1.
u32 PositionTargetDiffers(u32 a, u32 b);

}  // namespace game
