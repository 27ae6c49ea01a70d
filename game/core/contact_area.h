// Contact areas of the TRIP component: a flat area on the plane y = 0 of its own frame, with a
// square footprint and a triangle; tests of a SphereNode's sphere against one area, and the
// moves that push the sphere off the triangle's corners and edges.
#pragma once

#include "game/core/matrix.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// TripArea::contactState, written by TripArea::TestContact.
enum TripContactState : u8 {
  kTripContactNone = 0,
  // The sphere overlaps the square enlarged by its radius, but its centre is not over the square.
  kTripContactNearSquare = 1,
  kTripContactOverSquare = 3,
};

struct TripArea {
  // World to area space (rigid). Elements [0][3] and [1][3] hold the minimum and maximum world x
  // of TestContact's quick reject (both 0.0: no reject).
  /*0x00*/ Matrix44 matrix;
  // Corners (x0, 0, z0), (x1, 0, z1), (x2, 0, z2), in the frame of the sphere centres that the
  // push operations receive.
  /*0x40*/ be<f32> triangle[6];
  // Half the side of the square footprint |x| ≤ halfSize, |z| ≤ halfSize of area space.
  /*0x58*/ be<f32> halfSize;
  // The last word: the contact state, then the three bytes of the area's TripAreaId (its low
  // 24 bits as a big-endian word): kind, a byte of the id without meaning here, and group.
  /*0x5C*/ u8 contactState;
  /*0x5D*/ u8 kind;
  /*0x5E*/ u8 idMiddle;
  /*0x5F*/ u8 group;

  // Sets contactState; returns 1 outside the height band or when the centre is over the square,
  // 0 otherwise (see contact_area.cpp).
  static u32 TestContact(u32 area, u32 node);
  // Moves the sphere's centre out of the first corner it holds, to the radius from the corner.
  // Returns 1 when it moved.
  static u32 PushOffVertex(u32 area, u32 node);
  // Moves the sphere's centre straight away from the first edge whose line it comes closer to
  // than its radius (within the edge's length), to the radius from the line. Returns 1 when it moved.
  static u32 PushOffEdge(u32 area, u32 node);
  // out = (0, AxisProbeLength, 0, 0) times the rigid inverse of the matrix, then out.w = 1.0: the
  // area's own −y direction in world space.
  static void GetDownVector(u32 area, u32 out);
  // The TRIP component's resolution (trip_component.cpp): 0, or the area's TripAreaId after the
  // sphere of `node` was landed on the plane (mode 0) or pushed off a corner (1) or an edge (2).
  static u32 Resolve(u32 area, u32 node, u32 mode);
};
GUEST_OFFSET(TripArea, triangle, 0x40);
GUEST_OFFSET(TripArea, halfSize, 0x58);
GUEST_OFFSET(TripArea, contactState, 0x5C);
GUEST_OFFSET(TripArea, kind, 0x5D);
GUEST_OFFSET(TripArea, idMiddle, 0x5E);
GUEST_OFFSET(TripArea, group, 0x5F);
GUEST_SIZE(TripArea, 96);

// The low 24 bits of an area's last word.
inline constexpr u32 kTripAreaIdMask = 0x00FF'FFFF;

// TripArea::kind values that change how a sphere is resolved against the area.
enum TripAreaKind : u8 {
  kTripKindKeepHeightOnly = 1,  // a sphere that lands keeps its x and z
  kTripKindFlaggedOnly = 2,     // only spheres with kTripSphereResolveKind2 are resolved
  kTripKindAlwaysResolve = 3,   // every sphere is resolved, whatever its flags
};

// Radius times this is the second bound of TestContact's height band.
extern ::guest::Constant<be<f32>> ContactDepthFactor;

// 1 when (p.x, p.z) lies inside or on the triangle of six floats x0, z0, x1, z1, x2, z2 (either
// winding); y is not used.
u32 PointInTriangleXZ(u32 triangle, u32 point);

}  // namespace game
