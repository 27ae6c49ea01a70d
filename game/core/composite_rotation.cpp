#include "game/core/composite_rotation.h"

#include "console/crt/math.h"
#include "console/gfxutil/matrix_multiply.h"
#include "game/core/angle.h"
#include "game/core/matrix.h"
#include "game/core/rotation.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Only the ratio of two components of the probe reaches atan2f, so any negative length gives the
// same angles; −1 makes TripArea::GetDownVector a unit vector.
GUEST_CONST(be<f32>, AxisProbeLength, guest::kDataSegment, -1.0f);
// Row 0 counts as the x axis when its y and z lie within 1e-5 of zero: well above the rounding of
// a built rotation (sinf of the float half turn is 8.7e-8), and small enough that the tilt the
// degenerate case gives up stays far below 1e-4 radians.
GUEST_CONST(be<f32>, AxisBandLow, guest::kDataSegment, -1.0e-5f);
GUEST_CONST(be<f32>, AxisBandHigh, guest::kDataSegment, 1.0e-5f);

namespace {

// matrix = R · matrix, R written by `build` from `angle` into a local.
void PremultiplyRotation(u32 matrix, void (*build)(u32, float), float angle) {
  guest::StackFrame frame;
  const u32 rotation = frame.Alloc(sizeof(Matrix44));
  build(rotation, angle);
  console::gfxutil::MatrixMultiply(matrix, rotation, matrix);
}

// The builders' wrap: one correction, no loop and no clamp.
float WrapOnce(float angle, const maths::AngleRange& range) {
  if (angle > range.half_turn) return angle - range.full_turn;
  if (angle < range.range_low) return angle + range.full_turn;
  return angle;
}

struct Angles {
  float x;
  float y;
  float z;
};

// The angle vector is read whole before the matrix is written, so it may lie inside the matrix.
Angles LoadWrappedAngles(u32 angles) {
  const maths::AngleRange range = maths::LoadAngleRange();
  return {WrapOnce(guest::LoadF32(angles), range), WrapOnce(guest::LoadF32(angles + 4), range),
          WrapOnce(guest::LoadF32(angles + 8), range)};
}

// The probes of the decompositions: a = (1, 0, 0, 0) · M and b = (0, 0, AxisProbeLength, 0) · M.
struct Probes {
  maths::Float4 a;
  maths::Float4 b;
};

Probes ProbeMatrix(u32 matrix) {
  const maths::Float44 m = maths::LoadMatrix(matrix);
  return {maths::Transform({1.0f, 0.0f, 0.0f, 0.0f}, m),
          maths::Transform({0.0f, 0.0f, AxisProbeLength.value(), 0.0f}, m)};
}

// The general case of both decompositions: the first angle found is turned back out of both
// probes by `undo`; the y angle then comes from a and is turned back out of b.
float TurnBackAndFindY(Probes& p, const maths::Float44& undo) {
  p.a = maths::Transform(p.a, undo);
  p.b = maths::Transform(p.b, undo);
  const float y = console::crt::atan2f(-p.a[2], p.a[0]);
  p.b = maths::Transform(p.b, maths::RotationY(-y));
  return y;
}

bool IsDegenerate(const maths::Float4& a) {
  const float low = AxisBandLow.value();
  const float high = AxisBandHigh.value();
  return !(a[1] < low || a[2] < low || a[1] > high || a[2] > high);
}

void StoreAngles(u32 out, float x, float y, float z) {
  guest::StoreF32(out, x);
  guest::StoreF32(out + 4, y);
  guest::StoreF32(out + 8, z);
}

}  // namespace

void Matrix44::SetScale(u32 matrix, u32 scales) {
  maths::Float44 m = maths::Identity();
  m.m[0][0] = guest::LoadF32(scales);
  m.m[1][1] = guest::LoadF32(scales + 4);
  m.m[2][2] = guest::LoadF32(scales + 8);
  maths::StoreMatrix(matrix, m);
}
GUEST_FUNCTION(0x821F24C0, Matrix44::SetScale);

void Matrix44::SetRotationEulerTranslation(u32 matrix, u32 position, u32 angles) {
  SetRotationEuler(matrix, angles);
  for (u32 i = 0; i < 4; ++i) guest::Store32(matrix + 48 + 4 * i, guest::Load32(position + 4 * i));
}

void Matrix44::SetRotationZYX(u32 matrix, u32 angles) {
  const Angles v = LoadWrappedAngles(angles);
  SetRotationX(matrix, v.x);
  PremultiplyRotation(matrix, SetRotationY, v.y);
  PremultiplyRotation(matrix, SetRotationZ, v.z);
}
GUEST_FUNCTION(0x821F2560, Matrix44::SetRotationZYX);

void Matrix44::SetRotationYZ(u32 matrix, u32 angles) {
  const Angles v = LoadWrappedAngles(angles);
  SetRotationZ(matrix, v.z);
  PremultiplyRotation(matrix, SetRotationY, v.y);
}

void Matrix44::SetRotationXY(u32 matrix, u32 angles) {
  const Angles v = LoadWrappedAngles(angles);
  SetRotationY(matrix, v.y);
  PremultiplyRotation(matrix, SetRotationX, v.x);
}

void Matrix44::GetRotationXYX(u32 matrix, u32 angles) {
  Probes p = ProbeMatrix(matrix);
  float x = 0.0f;
  float y = 0.0f;
  if (IsDegenerate(p.a)) {
    if (p.a[0] < 0.0f) y = AngleHalfTurn.value();
  } else {
    x = console::crt::atan2f(p.a[1], -p.a[2]);
    y = TurnBackAndFindY(p, maths::RotationX(-x));
  }
  StoreAngles(angles, x, y, console::crt::atan2f(p.b[1], -p.b[2]));
}

void Matrix44::GetRotationEuler(u32 matrix, u32 angles) {
  Probes p = ProbeMatrix(matrix);
  float y = 0.0f;
  float z = 0.0f;
  if (IsDegenerate(p.a)) {
    if (p.a[0] < 0.0f) y = AngleHalfTurn.value();
  } else {
    z = console::crt::atan2f(p.a[1], p.a[0]);
    y = TurnBackAndFindY(p, maths::RotationZ(-z));
  }
  StoreAngles(angles, console::crt::atan2f(p.b[1], -p.b[2]), y, z);
}

}  // namespace game
