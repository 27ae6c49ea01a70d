#include "game/core/projected_triangle.h"

#include <cmath>

#include "game/core/matrix.h"

namespace game {

u32 ProjectedTriangleHasPositiveArea(u32 points, u32 matrix) {
  const maths::Float44 m = maths::LoadMatrix(matrix);
  float x[3];
  float y[3];
  for (u32 i = 0; i < 3; ++i) {
    const maths::Float4 p = maths::Transform(maths::LoadFloat4(points + 16 * i), m);
    if (!(p[3] > 0.0f)) return 0;  // behind the eye, or not a number
    const float s = 1.0f / p[3];
    x[i] = p[0] * s;
    y[i] = -(p[1] * s);
  }
  const float a = (y[1] - y[0]) * (x[2] - x[1]);
  const float c = std::fma(y[2] - y[1], x[1] - x[0], -a);
  return c > 0.0f ? 1 : 0;
}

}  // namespace game
