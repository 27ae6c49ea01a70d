// On which side a triangle is seen once projected through a 4×4 matrix.
#pragma once

#include "runtime/base/types.h"

namespace game {

// points: three consecutive Vector4 corners; matrix: a Matrix44. Projects each corner (divide by
// w, y flipped to screen y) and returns 1 when the projected corners wind with positive area;
// 0 for a degenerate triangle or when any corner's w is not greater than 0.0.
u32 ProjectedTriangleHasPositiveArea(u32 points, u32 matrix);

}  // namespace game
