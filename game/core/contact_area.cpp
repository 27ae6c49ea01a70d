#include "game/core/contact_area.h"

#include <cmath>
#include <cstddef>

#include "game/core/angle.h"
#include "game/core/bound_sphere.h"
#include "game/core/composite_rotation.h"
#include "game/core/rotation.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// The band reaches one radius past the plane on the side of positive area-space y: a sphere
// whose centre is up to r from the plane on either side still touches it.
GUEST_CONST(be<f32>, ContactDepthFactor, guest::kDataSegment, -1.0f);

namespace {

float NodeRadius(u32 node) { return guest::LoadF32(node + kNodeSphere + offsetof(BoundSphere, radius)); }

// Corner i of the area's triangle as the point (xi, 0, zi, 1).
maths::Float4 Corner(u32 area, u32 i) {
  const u32 triangle = area + offsetof(TripArea, triangle);
  return {guest::LoadF32(triangle + 8 * i), 0.0f, guest::LoadF32(triangle + 8 * i + 4), 1.0f};
}

}  // namespace

u32 TripArea::TestContact(u32 area, u32 node) {
  const u32 state = area + offsetof(TripArea, contactState);
  guest::Store8(state, kTripContactNone);
  const maths::Float44 m = maths::LoadMatrix(area);
  const maths::Float4 c = maths::LoadFloat3(node + kNodeSphere);
  const float r = NodeRadius(node);

  const float x_min = m.m[0][3];
  const float x_max = m.m[1][3];
  if ((x_min > c[0] + r || c[0] - r > x_max) && (x_min != 0.0f || x_max != 0.0f)) return 0;

  const maths::Float4 p = maths::Transform({c[0], c[1], c[2], 1.0f}, m);
  // Height band: r · ContactDepthFactor ≤ −p.y < r.
  if (-p[1] >= r) return 1;
  if (-p[1] < r * ContactDepthFactor.value()) return 1;

  const float half = guest::LoadF32(area + offsetof(TripArea, halfSize));
  const float reach = half + r;
  if (std::fabs(p[0]) > reach || std::fabs(p[2]) > reach) return 0;
  guest::Store8(state, kTripContactNearSquare);
  if (std::fabs(p[0]) > half || std::fabs(p[2]) > half) return 0;
  guest::Store8(state, kTripContactOverSquare);
  return 1;
}

u32 PointInTriangleXZ(u32 triangle, u32 point) {
  float x[3];
  float z[3];
  for (u32 i = 0; i < 3; ++i) {
    x[i] = guest::LoadF32(triangle + 8 * i);
    z[i] = guest::LoadF32(triangle + 8 * i + 4);
  }
  const float px = guest::LoadF32(point);
  const float pz = guest::LoadF32(point + 8);
  float e[3];
  for (int i = 0; i < 3; ++i) {
    const int next = (i + 1) % 3;
    const float second = (z[next] - z[i]) * (px - x[i]);
    e[i] = std::fma(x[next] - x[i], pz - z[i], -second);
  }
  const bool none_negative = !(e[0] < 0.0f) && !(e[1] < 0.0f) && !(e[2] < 0.0f);
  const bool none_positive = !(e[0] > 0.0f) && !(e[1] > 0.0f) && !(e[2] > 0.0f);
  return none_negative || none_positive ? 1 : 0;
}

u32 TripArea::PushOffVertex(u32 area, u32 node) {
  const u32 sphere = node + kNodeSphere;
  const maths::Float4 c = maths::LoadFloat3(sphere);
  const float r = NodeRadius(node);
  for (u32 i = 0; i < 3; ++i) {
    const maths::Float4 v = Corner(area, i);
    const maths::Float4 u{c[0] - v[0], c[1] - v[1], c[2] - v[2], 0.0f};
    const float length = maths::Length(u);
    if (!(r > length)) continue;
    const float f = length > 0.0f ? 1.0f / length : 0.0f;
    maths::StoreFloat4(sphere, {std::fma(u[0] * f, r, v[0]), std::fma(u[1] * f, r, v[1]),
                                std::fma(u[2] * f, r, v[2]), 1.0f});
    return 1;
  }
  return 0;
}

u32 TripArea::PushOffEdge(u32 area, u32 node) {
  const u32 sphere = node + kNodeSphere;
  const maths::Float4 centre = maths::LoadFloat4(sphere);
  const float r = NodeRadius(node);
  for (u32 i = 0; i < 3; ++i) {
    const maths::Float4 a = Corner(area, i);
    const maths::Float4 b = Corner(area, (i + 1) % 3);
    // R takes a to the origin and the edge onto the positive x axis.
    maths::Float44 rotation = maths::RotationY(-maths::AngleBetween(a, b));
    const maths::Float4 a_moved = maths::Transform(a, rotation);
    rotation.m[3][0] = -a_moved[0];
    rotation.m[3][2] = -a_moved[2];
    const maths::Float4 b_moved = maths::Transform(b, rotation);
    maths::Float4 c = maths::Transform(centre, rotation);
    if (c[0] < 0.0f || c[0] > b_moved[0]) continue;

    maths::Float4 off_line{0.0f, c[1], c[2], 0.0f};
    if (!(r > maths::Length(off_line))) continue;
    maths::Normalize(off_line);
    c[1] = r * off_line[1];
    c[2] = r * off_line[2];
    maths::StoreFloat4(sphere, maths::Transform(c, maths::InverseRigid(rotation)));
    return 1;
  }
  return 0;
}

void TripArea::GetDownVector(u32 area, u32 out) {
  const maths::Float44 inverse = maths::InverseRigid(maths::LoadMatrix(area));
  maths::Float4 down = maths::Transform({0.0f, AxisProbeLength.value(), 0.0f, 0.0f}, inverse);
  down[3] = 1.0f;
  maths::StoreFloat4(out, down);
}

}  // namespace game
