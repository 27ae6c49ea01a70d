// Float angles in radians: the named angle constants, wrapping, stepping toward a target, and the
// angle and heading from one point to another in the horizontal plane.
#pragma once

#include "game/core/vector.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// One turn, half a turn and minus half a turn: a wrapped angle lies in [AngleRangeLow,
// AngleHalfTurn].
extern ::guest::Constant<be<f32>> AngleRangeLow;
extern ::guest::Constant<be<f32>> AngleFullTurn;
extern ::guest::Constant<be<f32>> AngleHalfTurn;
// What HeadingBetweenPoints subtracts from AngleBetweenPoints.
extern ::guest::Constant<be<f32>> HeadingOffset;

// Brings the angle into [AngleRangeLow, AngleHalfTurn] by whole turns.
float WrapAngle(float angle);

// Moves *angle toward `target` along the shorter way by at most `step`. Returns +1 or −1 for the
// direction of the step, or 0 when the angle was set to the target.
s32 StepAngleTowards(u32 angle, float target, float step);

// atan2f(a.z − b.z, b.x − a.x): 0 when b lies toward +x from a, a quarter turn toward −z.
float AngleBetweenPoints(u32 a, u32 b);
float HeadingBetweenPoints(u32 a, u32 b);

namespace maths {

struct AngleRange {
  float full_turn;
  float half_turn;
  float range_low;
};

// The three angle constants, read once by an operation.
AngleRange LoadAngleRange();

// AngleBetweenPoints on host floats.
float AngleBetween(const Float4& a, const Float4& b);

}  // namespace maths

}  // namespace game
