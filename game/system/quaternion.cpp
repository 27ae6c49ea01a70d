#include "game/system/quaternion.h"

#include <cmath>

#include "console/crt/math.h"
#include "game/core/matrix.h"
#include "game/core/vector.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Below about 0.014 radians apart (1 − dot ≤ 1e-4) the linear blend strays from the arc by under
// 1e-5, while above it acosf still resolves the angle well in single precision.
GUEST_CONST(be<f32>, SlerpThreshold, guest::kDataSegment, 1.0e-4f);
// Half a turn: the opposite case blends a along the half-turn arc through its perpendicular.
GUEST_CONST(be<f32>, SlerpOppositeAngle, guest::kDataSegment, 3.14159265358979f);
// Unit directions whose cross product is shorter than this are parallel or opposite to single
// precision; a rotation built from them would have an axis of rounding noise.
GUEST_CONST(be<f32>, ParallelThreshold, guest::kDataSegment, 1.0e-6f);
// An angle this close to zero is no rotation at all.
GUEST_CONST(be<f32>, IdentityWindowLow, guest::kDataSegment, -1.0e-6f);
GUEST_CONST(be<f32>, IdentityWindowHigh, guest::kDataSegment, 1.0e-6f);
GUEST_CONST(be<u32>[3], QuaternionNextIndex, guest::kDataSegment, {1, 2, 0});

namespace {

using maths::Float4;

constexpr Float4 kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kHalf = 0.5f;

// a * b through the matrix of a, as TransformVector4 forms it (fused multiply-adds).
Float4 Product(const Float4& a, const Float4& b) {
  const float x = a[0], y = a[1], z = a[2], w = a[3];
  const maths::Float44 m{{{w, z, -y, -x}, {-z, w, x, -y}, {y, -x, w, -z}, {x, y, z, w}}};
  return maths::Transform(b, m);
}

Float4 AxisAngle(Float4 axis, float angle) {
  maths::Normalize(axis);
  const float g = kHalf * angle;
  const float s = console::crt::sinf(g);
  return {axis[0] * s, axis[1] * s, axis[2] * s, console::crt::cosf(g)};
}

Float4 Euler(float ax, float ay, float az) {
  const float gx = kHalf * ax;
  const float gy = kHalf * ay;
  const float gz = kHalf * az;
  const Float4 qz{0.0f, 0.0f, console::crt::sinf(gz), console::crt::cosf(gz)};
  const Float4 qy{0.0f, console::crt::sinf(gy), 0.0f, console::crt::cosf(gy)};
  const Float4 qx{console::crt::sinf(gx), 0.0f, 0.0f, console::crt::cosf(gx)};
  return Product(Product(qz, qy), qx);
}

}  // namespace

void Quaternion::ToMatrix44(u32 q, u32 matrix) {
  const Float4 v = maths::LoadFloat4(q);
  const float x = v[0], y = v[1], z = v[2], w = v[3];
  const maths::Float44 m{{
      {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f},
      {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f},
      {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f},
      {0.0f, 0.0f, 0.0f, 1.0f},
  }};
  maths::StoreMatrix(matrix, m);
}

void Quaternion::ToMatrix44Rotation(u32 q, u32 matrix) {
  u32 row3[4];
  for (u32 i = 0; i < 4; ++i) row3[i] = guest::Load32(matrix + 48 + 4 * i);
  ToMatrix44(q, matrix);
  for (u32 i = 0; i < 4; ++i) guest::Store32(matrix + 48 + 4 * i, row3[i]);
}

void Quaternion::Multiply(u32 d, u32 a, u32 b) {
  maths::StoreFloat4(d, Product(maths::LoadFloat4(a), maths::LoadFloat4(b)));
}

void Quaternion::Slerp(u32 d, u32 a, u32 b, float t) {
  Float4 qa = maths::LoadFloat4(a);
  const Float4 qb = maths::LoadFloat4(b);
  float dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
  if (dot < 0.0f) {
    dot = -dot;
    for (float& c : qa) c = -c;
  }
  const float epsilon = SlerpThreshold.value();
  Float4 out;
  if (1.0f + dot > epsilon) {
    float wa;
    float wb;
    if (1.0f - dot > epsilon) {
      const float omega = console::crt::acosf(dot);
      const float r = 1.0f / console::crt::sinf(omega);
      wa = console::crt::sinf((1.0f - t) * omega) * r;
      wb = console::crt::sinf(t * omega) * r;
    } else {
      wa = 1.0f - t;
      wb = t;
    }
    for (int i = 0; i < 4; ++i) out[i] = wa * qa[i] + wb * qb[i];
  } else {
    // Only a NaN dot product gets here: blend a toward its perpendicular (−y, x, −w, z).
    const Float4 perpendicular{-qa[1], qa[0], -qa[3], qa[2]};
    const float c = SlerpOppositeAngle.value();
    const float sa = console::crt::sinf((kHalf - t) * c);
    const float sb = console::crt::sinf(t * c);
    for (int i = 0; i < 3; ++i) out[i] = sa * qa[i] + sb * perpendicular[i];
    out[3] = qa[2];
  }
  maths::StoreFloat4(d, out);
}

void Quaternion::SetFromMatrix44(u32 q, u32 matrix) {
  const maths::Float44 m = maths::LoadMatrix(matrix);
  const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
  Float4 out;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    out[3] = kHalf * s;
    const float f = kHalf / s;
    out[0] = (m.m[1][2] - m.m[2][1]) * f;
    out[1] = (m.m[2][0] - m.m[0][2]) * f;
    out[2] = (m.m[0][1] - m.m[1][0]) * f;
  } else {
    u32 i = 0;
    if (m.m[1][1] > m.m[0][0]) i = 1;
    if (m.m[2][2] > m.m[i][i]) i = 2;
    const auto next = [](u32 index) { return static_cast<u32>(QuaternionNextIndex.value()[index]) % 3; };
    const u32 j = next(i);
    const u32 k = next(j);
    const float s = std::sqrt(m.m[i][i] - (m.m[j][j] + m.m[k][k]) + 1.0f);
    out[i] = kHalf * s;
    const float f = kHalf / s;
    out[3] = (m.m[j][k] - m.m[k][j]) * f;
    out[j] = (m.m[i][j] + m.m[j][i]) * f;
    out[k] = (m.m[i][k] + m.m[k][i]) * f;
  }
  maths::StoreFloat4(q, out);
}

void Quaternion::SetAxisAngle(u32 q, u32 axis, float angle) {
  maths::StoreFloat4(q, AxisAngle(maths::LoadFloat3(axis), angle));
}

void Quaternion::SetEuler(u32 q, float ax, float ay, float az) { maths::StoreFloat4(q, Euler(ax, ay, az)); }

void Quaternion::SetEulerFromVector(u32 q, u32 angles) {
  const Float4 v = maths::LoadFloat3(angles);
  SetEuler(q, v[0], v[1], v[2]);
}

void Quaternion::SetRotationBetween(u32 q, u32 a, u32 b) {
  const Float4 u = maths::LoadFloat3(a);
  const Float4 v = maths::LoadFloat3(b);
  Float4 axis{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0], 0.0f};
  Float4 out = kIdentity;
  if (!(maths::Length(axis) < ParallelThreshold.value())) {
    maths::Normalize(axis);
    const float dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    if (!(dot > 1.0f)) {
      const float theta = console::crt::acosf(dot);
      if (!(theta > IdentityWindowLow.value() && theta < IdentityWindowHigh.value())) out = AxisAngle(axis, theta);
    }
  }
  maths::StoreFloat4(q, out);
}

}  // namespace game
