// The game's 4×4 matrix and its operations.
//
// Sixteen floats row by row: element [r][c] is float 4r + c. Points and directions are row
// vectors multiplied on the left (v' = v · M), so rows 0 to 2 are the images of the x, y and z
// axes and row 3 is the translation; in a product A · B the transform A applies first.
// Arithmetic is single precision with fused multiply-adds for sums of products.
#pragma once

#include "game/core/vector.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

struct Matrix44 {
  /*0x00*/ be<f32> m[4][4];

  // Basic operations (matrix.cpp).
  static void SetIdentity(u32 matrix);
  // destination[r][c] = source[c][r]; destination may be source.
  static void Transpose(u32 destination, u32 source);
  static void TransposeInPlace(u32 matrix);
  // Inverse of a rotation plus translation: the transposed rotation and minus the translation
  // turned back by it; destination may be source.
  static void InverseRigid(u32 destination, u32 source);
  // a = a · b through the graphics library's product (both read whole first, so b may be a).
  static void MultiplyInPlace(u32 a, u32 b);

  // Rotations from angles (rotation.cpp). The float forms of one axis wrap the angle once into
  // the half-turn range; the 16-bit forms use the low 16 bits of each angle.
  static void SetRotationX(u32 matrix, float angle);
  static void SetRotationY(u32 matrix, float angle);
  static void SetRotationZ(u32 matrix, float angle);
  static void SetRotationYAngle16(u32 matrix, u32 angle);
  // Rows 0 to 2 only; row 3 is kept.
  static void SetRotationPartYAngle16(u32 matrix, u32 angle);
  // Rows 0 to 2 only: row 0 of Ry(b) · Rx(a), then the sum and the difference of that product's
  // rows 1 and 2 (not a rotation).
  static void SetRotationTwoAngles16(u32 matrix, u32 a, u32 b);
  // Rx(a0) · Ry(a1) · Rz(a2) from three 32-bit angles at `angles`.
  static void SetRotationEulerAngle16(u32 matrix, u32 angles);
  // Rx(a0) · Ry(a1) · Rz(a2) from three floats at `angles` (any alignment).
  static void SetRotationEuler(u32 matrix, u32 angles);
  // Rx(a2) · Ry(a1) · Rx(a0) from three floats at `angles`.
  static void SetRotationXYX(u32 matrix, u32 angles);
  // Rotation about the axis at `axis` as stored (not normalised).
  static void SetRotationAxisAngle(u32 matrix, u32 axis, float angle);

  // Composite builders and decompositions (composite_rotation.cpp). Angle vectors are Vector4s of
  // x, y and z angles; their w is never used or written.
  static void SetScale(u32 matrix, u32 scales);
  // SetRotationEuler, then row 3 = the four floats of the position (element [3][3] included).
  static void SetRotationEulerTranslation(u32 matrix, u32 position, u32 angles);
  static void SetRotationZYX(u32 matrix, u32 angles);  // Rz(z) · Ry(y) · Rx(x)
  static void SetRotationYZ(u32 matrix, u32 angles);   // Ry(y) · Rz(z)
  static void SetRotationXY(u32 matrix, u32 angles);   // Rx(x) · Ry(y)
  // The angles that SetRotationXYX and SetRotationEuler take, recovered from the rotation part.
  static void GetRotationXYX(u32 matrix, u32 angles);
  static void GetRotationEuler(u32 matrix, u32 angles);
};
GUEST_SIZE(Matrix44, 64);

// v ← v · M for the four floats of v (w included).
void TransformVector4InPlace(u32 vector, u32 matrix);
// out ← v · M; note the order: output, matrix, vector. out may be v, or even overlap the matrix.
void TransformVector4(u32 out, u32 matrix, u32 vector);

namespace maths {

struct Float44 {
  float m[4][4];
};

Float44 LoadMatrix(u32 address);
void StoreMatrix(u32 address, const Float44& matrix);
Float44 Identity();
// v · M: each component the dot product of v with a column of M, accumulated by fused
// multiply-adds from the x term on.
Float4 Transform(const Float4& v, const Float44& m);
Float44 InverseRigid(const Float44& source);

}  // namespace maths

}  // namespace game
