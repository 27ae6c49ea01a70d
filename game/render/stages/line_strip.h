// Line strips of the render stages: points drawn in order as one strip in one colour, through the
// calling thread's current view.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Up to kLineStripMaxPoints Vector4 points (16 bytes apart from `points`) in the 32-bit ARGB
// colour; `reserved` is always 0. Records the thread's view-projection matrix as vertex constants
// 0-3 and the strip's vertices (the point, then the colour) on the thread's list.
inline constexpr u32 kLineStripMaxPoints = 64;
inline constexpr u32 kLineStripPrimitive = 3;
inline constexpr u32 kLineStripVertexStride = 20;
void DrawLineStrip(u32 points, u32 count, u32 colour, u32 reserved);

}  // namespace game
