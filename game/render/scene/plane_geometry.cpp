#include "game/render/scene/plane_geometry.h"

#include <cmath>

#include "game/core/vector.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void IntersectLines2D(u32 out, u32 a0, u32 a1, u32 b0, u32 b1) {
  const maths::Float4 p = maths::LoadFloat4(a0), q = maths::LoadFloat4(a1);
  const maths::Float4 r = maths::LoadFloat4(b0), s = maths::LoadFloat4(b1);
  maths::StoreFloat4(out, {0.0f, 0.0f, 0.0f, 1.0f});
  const f32 d1x = q[0] - p[0], d1y = q[1] - p[1];
  const f32 d2x = s[0] - r[0], d2y = s[1] - r[1];
  const f32 det = d1y * d2x - d1x * d2y;
  if (det == 0.0f) return;
  const f32 ca = p[0] * d1y - p[1] * d1x;
  const f32 cb = r[0] * d2y - r[1] * d2x;
  maths::StoreFloat4(out, {(ca * d2x - d1x * cb) / det, (ca * d2y - d1y * cb) / det, 0.0f, 1.0f});
}

f32 SquaredDistanceToLine(u32 p, u32 a, u32 b) {
  const maths::Float4 pv = maths::LoadFloat4(p), av = maths::LoadFloat4(a), bv = maths::LoadFloat4(b);
  maths::Float4 d{bv[0] - av[0], bv[1] - av[1], bv[2] - av[2], 0.0f};
  const maths::Float4 pa{pv[0] - av[0], pv[1] - av[1], pv[2] - av[2], 0.0f};
  const f32 length = maths::Length(d);
  f32 t = 0.0f;
  if (length != 0.0f) t = (pa[0] * d[0] + pa[1] * d[1] + pa[2] * d[2]) / length;
  maths::Normalize(d);
  const f32 ex = t * d[0] - pa[0], ey = t * d[1] - pa[1], ez = t * d[2] - pa[2];
  return ex * ex + ey * ey + ez * ez;
}

}  // namespace game
