#include "game/core/rotation.h"

#include <cmath>

#include "console/crt/math.h"
#include "game/core/angle.h"
#include "game/core/sine_table.h"
#include "game/core/vector_sin_cos.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace maths {

namespace {

float WrapForRotation(float angle) {
  const AngleRange range = LoadAngleRange();
  if (angle > range.half_turn) {
    angle -= range.full_turn;
    if (angle < range.range_low) angle = range.range_low;
  } else if (angle < range.range_low) {
    angle += range.full_turn;
    if (angle > range.half_turn) angle = range.half_turn;
  }
  return angle;
}

struct CosSin {
  float c;
  float s;
};

CosSin WrappedCosSin(float angle) {
  angle = WrapForRotation(angle);
  const float c = console::crt::cosf(angle);
  return {c, console::crt::sinf(angle)};
}

Float44 FromRows(const Float4& row0, const Float4& row1, const Float4& row2) {
  Float44 out = Identity();
  for (int c = 0; c < 4; ++c) {
    out.m[0][c] = row0[c];
    out.m[1][c] = row1[c];
    out.m[2][c] = row2[c];
  }
  return out;
}

// Writes rows 0 to 2 of `rows` and leaves row 3 of the console matrix as it is.
void StoreRows012(u32 matrix, const Float44& rows) {
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 4; ++c) guest::StoreF32(matrix + 16 * r + 4 * c, rows.m[r][c]);
  }
}

Float44 RotationYFrom(float c, float s) { return FromRows({c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}); }

// Rx(a0) · Ry(a1) · Rz(a2) from the cosines and sines of the three angles.
Float44 EulerFrom(float ca, float sa, float cb, float sb, float cc, float sc) {
  const float sa_sb = sa * sb;
  const float ca_sb = ca * sb;
  return FromRows({cb * cc, cb * sc, -sb, 0.0f},
                  {std::fma(sa_sb, cc, -(ca * sc)), std::fma(sa_sb, sc, ca * cc), sa * cb, 0.0f},
                  {std::fma(ca_sb, cc, sa * sc), std::fma(ca_sb, sc, -(sa * cc)), ca * cb, 0.0f});
}

// The three angles at `angles`, their sines and cosines from one VectorSinCos.
void SinCosOfThree(u32 angles, Float4& sines, Float4& cosines) {
  const Float4 in{guest::LoadF32(angles), guest::LoadF32(angles + 4), guest::LoadF32(angles + 8), 0.0f};
  SinCos4(in, sines, cosines);
}

}  // namespace

Float44 RotationX(float angle) {
  const CosSin a = WrappedCosSin(angle);
  return FromRows({1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, a.c, a.s, 0.0f}, {0.0f, -a.s, a.c, 0.0f});
}

Float44 RotationY(float angle) {
  const CosSin a = WrappedCosSin(angle);
  return RotationYFrom(a.c, a.s);
}

Float44 RotationZ(float angle) {
  const CosSin a = WrappedCosSin(angle);
  return FromRows({a.c, a.s, 0.0f, 0.0f}, {-a.s, a.c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
}

}  // namespace maths

void Matrix44::SetRotationX(u32 matrix, float angle) { maths::StoreMatrix(matrix, maths::RotationX(angle)); }
GUEST_FUNCTION(0x821F1DE8, Matrix44::SetRotationX);

void Matrix44::SetRotationY(u32 matrix, float angle) { maths::StoreMatrix(matrix, maths::RotationY(angle)); }
GUEST_FUNCTION(0x821F1EE8, Matrix44::SetRotationY);

void Matrix44::SetRotationZ(u32 matrix, float angle) { maths::StoreMatrix(matrix, maths::RotationZ(angle)); }

void Matrix44::SetRotationYAngle16(u32 matrix, u32 angle) {
  maths::StoreMatrix(matrix, maths::RotationYFrom(CosAngle16(angle), SinAngle16(angle)));
}

void Matrix44::SetRotationPartYAngle16(u32 matrix, u32 angle) {
  maths::StoreRows012(matrix, maths::RotationYFrom(CosAngle16(angle), SinAngle16(angle)));
}

void Matrix44::SetRotationTwoAngles16(u32 matrix, u32 a, u32 b) {
  const float ca = CosAngle16(a);
  const float sa = SinAngle16(a);
  const float cb = CosAngle16(b);
  const float sb = SinAngle16(b);
  maths::StoreRows012(matrix, maths::FromRows({cb, sa * sb, -(ca * sb), 0.0f},
                                              {sb, std::fma(-sa, cb, ca), std::fma(ca, cb, sa), 0.0f},
                                              {sb, std::fma(-sa, cb, -ca), std::fma(ca, cb, -sa), 0.0f}));
}

void Matrix44::SetRotationEulerAngle16(u32 matrix, u32 angles) {
  const u32 a0 = guest::Load32(angles);
  const u32 a1 = guest::Load32(angles + 4);
  const u32 a2 = guest::Load32(angles + 8);
  maths::StoreMatrix(matrix, maths::EulerFrom(CosAngle16(a0), SinAngle16(a0), CosAngle16(a1), SinAngle16(a1),
                                              CosAngle16(a2), SinAngle16(a2)));
}

void Matrix44::SetRotationEuler(u32 matrix, u32 angles) {
  maths::Float4 s;
  maths::Float4 c;
  maths::SinCosOfThree(angles, s, c);
  maths::StoreMatrix(matrix, maths::EulerFrom(c[0], s[0], c[1], s[1], c[2], s[2]));
}
GUEST_FUNCTION(0x821F2210, Matrix44::SetRotationEuler);

void Matrix44::SetRotationXYX(u32 matrix, u32 angles) {
  maths::Float4 s;
  maths::Float4 c;
  maths::SinCosOfThree(angles, s, c);
  const float cx = c[0], sx = s[0], cy = c[1], sy = s[1], cz = c[2], sz = s[2];
  const float sx_cy = sx * cy;
  const float cx_cy = cx * cy;
  maths::StoreMatrix(matrix,
                     maths::FromRows({cy, sx * sy, -(cx * sy), 0.0f},
                                     {sy * sz, std::fma(-sx_cy, sz, cx * cz), std::fma(cx_cy, sz, sx * cz), 0.0f},
                                     {sy * cz, -std::fma(sx_cy, cz, cx * sz), std::fma(cx_cy, cz, -(sx * sz)), 0.0f}));
}

void Matrix44::SetRotationAxisAngle(u32 matrix, u32 axis, float angle) {
  const float s = console::crt::sinf(angle);
  const float c = console::crt::cosf(angle);
  const float t = 1.0f - c;
  const maths::Float4 v = maths::LoadFloat3(axis);
  const float x = v[0], y = v[1], z = v[2];
  const float tx = t * x, ty = t * y, tz = t * z;
  maths::StoreMatrix(matrix, maths::FromRows({std::fma(tx, x, c), std::fma(tx, y, s * z), std::fma(tx, z, -(s * y)), 0.0f},
                                             {std::fma(tx, y, -(s * z)), std::fma(ty, y, c), std::fma(ty, z, s * x), 0.0f},
                                             {std::fma(tx, z, s * y), std::fma(ty, z, -(s * x)), std::fma(tz, z, c), 0.0f}));
}

}  // namespace game
