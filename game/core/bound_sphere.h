// Sphere records for overlap tests: the BoundSphere, and the SphereNode object that carries one.
#pragma once

#include <cstddef>

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

// Bit of BoundSphere::flags: the member is not tested as a member of the second set in
// SphereSet::FindOverlappingPair.
inline constexpr u32 kSphereSkipAsSecond = 0x8;

struct BoundSphere {
  // Centre; w is 1.0 for an active sphere and exactly 0.0 for an inactive member. The four floats
  // are copied as one vector.
  /*0x00*/ be<f32> x;
  /*0x04*/ be<f32> y;
  /*0x08*/ be<f32> z;
  /*0x0C*/ be<f32> w;
  /*0x10*/ be<f32> radius;
  /*0x14*/ be<u32> flags;

  // Centre (0, 0, 0), w 1.0, radius 0.0; flags are not written.
  static void Reset(u32 sphere);
  // Grows `sphere` to cover the sphere of `node` axis by axis: the union of the two boxes along
  // each axis, with the largest centre-to-min distance as the radius.
  static void Enclose(u32 sphere, u32 node);
  // 1 when the centres differ by at most a.radius + b.radius along each axis (touching counts).
  static u32 CubesOverlap(u32 a, u32 b);
  // Grows the sphere of node a into the smallest sphere that holds both nodes' spheres; may swap
  // the two spheres so that a holds the larger one.
  static void Merge(u32 a, u32 b);
};
GUEST_OFFSET(BoundSphere, w, 0x0C);
GUEST_OFFSET(BoundSphere, radius, 0x10);
GUEST_OFFSET(BoundSphere, flags, 0x14);
GUEST_SIZE(BoundSphere, 24);

struct SphereNode {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> pad_04[3];
  /*0x10*/ BoundSphere sphere;
  /*0x28*/ be<u32> pad_28[6];

  // 1 when the distance of the centres is less than a.radius + b.radius (strict).
  static u32 Overlaps(u32 a, u32 b);
  // BoundSphere::CubesOverlap of node a's sphere and the sphere b.
  static u32 CubesOverlap(u32 a, u32 b);
};
GUEST_OFFSET(SphereNode, sphere, 0x10);
GUEST_SIZE(SphereNode, 64);

// The SphereNode class's table. Its operations belong to the nodes' owners and are called by none
// of the sphere code, so every slot traps naming itself.
extern ::guest::ClassTable SphereNodeTable;

// Where a sphere node keeps its sphere.
inline constexpr u32 kNodeSphere = offsetof(SphereNode, sphere);

}  // namespace game
