// The game's vector types and the small operations on them.
//
// Everything is single precision: each product, sum and function result is rounded to float, and
// sums of products are formed with fused multiply-adds (std::fma; the build does not contract).
#pragma once

#include <array>

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

// Three floats; callers often keep one in a 16-byte slot with a fourth float behind it, which
// these operations neither read nor write (except Normalize, which clears it).
struct Vector3 {
  /*0x00*/ be<f32> x;
  /*0x04*/ be<f32> y;
  /*0x08*/ be<f32> z;

  // Square root of x² + y² + z².
  static float Length(u32 v);
  // (a − b)² summed over x, y and z; no square root.
  static float DistanceSquared(u32 a, u32 b);
  static float Distance(u32 a, u32 b);
  // Distance in the horizontal plane: y plays no part.
  static float DistanceXZ(u32 a, u32 b);
  // Rotate v in place about one axis by `angle` radians (no wrap).
  static void RotateX(u32 v, float angle);
  static void RotateY(u32 v, float angle);
  static void RotateZ(u32 v, float angle);
  // v is four floats: scales x, y, z to unit length (a zero vector stays zero), writes 0.0 into
  // the fourth float and returns the length before scaling.
  static float Normalize(u32 v);
};
GUEST_OFFSET(Vector3, z, 0x08);
GUEST_SIZE(Vector3, 12);

struct Vector4 {
  /*0x00*/ be<f32> x;
  /*0x04*/ be<f32> y;
  /*0x08*/ be<f32> z;
  /*0x0C*/ be<f32> w;
};
GUEST_OFFSET(Vector4, w, 0x0C);
GUEST_SIZE(Vector4, 16);

// out[i] = b[i]·(1 − t) + a[i]·t for the four floats; out may be a or b.
void LerpVector4(u32 out, u32 a, u32 b, float t);

// Host-side arithmetic shared by the maths operations: an operation loads its console operands
// once, computes on host floats with the rounding above, and stores its results once.
namespace maths {

using Float4 = std::array<float, 4>;

Float4 LoadFloat4(u32 address);
void StoreFloat4(u32 address, const Float4& v);
// x, y, z of a Vector3 (the fourth float, if any, reads as 0.0).
Float4 LoadFloat3(u32 address);
void StoreFloat3(u32 address, const Float4& v);

// x² + y² + z² as the game forms it: the y term first, then x and z by fused multiply-adds.
float SumOfSquares(float x, float y, float z);
float Length(const Float4& v);
// Vector3::Normalize on host floats: x, y, z scaled by 1 / length (by 0.0 for a zero length),
// w cleared; returns the length.
float Normalize(Float4& v);
// out[i] = b[i]·(1 − t) + a[i]·t.
Float4 Lerp(const Float4& a, const Float4& b, float t);

}  // namespace maths

}  // namespace game
