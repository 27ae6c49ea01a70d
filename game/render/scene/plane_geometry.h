// The two plane-geometry helpers of the trapezoidal shadow map: where two lines of the x-y plane
// meet, and how far a point lies from a line in space. Points are Vector4s in console memory.
#pragma once

#include "runtime/base/types.h"

namespace game {

// out = the meeting point of the line through a0 and a1 with the line through b0 and b1, from x and
// y only, with z 0 and w 1; (0, 0, 0, 1) for parallel or identical lines and for a line whose two
// points coincide. Every input is read before out is written, so out may be one of them.
void IntersectLines2D(u32 out, u32 a0, u32 a1, u32 b0, u32 b1);

// The squared distance from p to the infinite line through a and b (x, y and z; w is ignored);
// with a = b, the squared distance from p to a.
f32 SquaredDistanceToLine(u32 p, u32 a, u32 b);

}  // namespace game
