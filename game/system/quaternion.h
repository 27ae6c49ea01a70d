// Quaternions for orientations: conversion to and from matrices (row-vector convention, as
// TransformVector4), the product, spherical interpolation, and construction from an axis and
// angle, from three axis angles and from two directions. Single precision throughout.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct Quaternion {
  // Vector part (x, y, z), scalar part w; the identity is (0, 0, 0, 1).
  /*0x00*/ be<f32> x;
  /*0x04*/ be<f32> y;
  /*0x08*/ be<f32> z;
  /*0x0C*/ be<f32> w;

  // All sixteen elements of the matrix from q (q is not normalised first).
  static void ToMatrix44(u32 q, u32 matrix);
  // Rows 0 to 2 from q; row 3 is kept.
  static void ToMatrix44Rotation(u32 q, u32 matrix);
  // d = a * b (Hamilton product, a first); d may be a or b.
  static void Multiply(u32 d, u32 a, u32 b);
  // From a (t = 0) to b (t = 1), taking the shorter way by negating a; not renormalised.
  static void Slerp(u32 d, u32 a, u32 b, float t);
  // The quaternion of the matrix's rotation part (rows and columns 0 to 2).
  static void SetFromMatrix44(u32 q, u32 matrix);
  // Rotation by `angle` radians about a normalised copy of the axis (a zero axis gives (0, 0, 0, cos)).
  static void SetAxisAngle(u32 q, u32 axis, float angle);
  // q_z · q_y · q_x of the three axis angles in radians.
  static void SetEuler(u32 q, float ax, float ay, float az);
  static void SetEulerFromVector(u32 q, u32 angles);
  // The rotation that takes unit direction a to unit direction b; parallel and opposite
  // directions give the identity.
  static void SetRotationBetween(u32 q, u32 a, u32 b);
};
GUEST_OFFSET(Quaternion, w, 0x0C);
GUEST_SIZE(Quaternion, 16);

// Read-only constants of the console image.
extern ::guest::Constant<be<f32>> SlerpThreshold;      // ε of both tests of Quaternion::Slerp
extern ::guest::Constant<be<f32>> SlerpOppositeAngle;  // the angle factor of Slerp's opposite case
extern ::guest::Constant<be<f32>> ParallelThreshold;   // SetRotationBetween: shorter cross products are parallel
// SetRotationBetween gives the identity for an angle strictly between these two.
extern ::guest::Constant<be<f32>> IdentityWindowLow;
extern ::guest::Constant<be<f32>> IdentityWindowHigh;
// For axis index i, the next index j used by SetFromMatrix44: {1, 2, 0}.
extern ::guest::Constant<be<u32>[3]> QuaternionNextIndex;

}  // namespace game
