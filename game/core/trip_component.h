// The TRIP component of the stage entity: flat contact areas, each a square footprint with a
// triangle on the plane y = 0 of its own frame, against which spheres are resolved: landed on an
// area's plane, or pushed off a triangle's corner or edge.
//
//   const u32 trip = OperatorNew(sizeof(TripComponent));
//   if (trip != 0) TripComponent::Construct(trip, block, blockSize);   // the block may be freed now
//   const u32 answer = TripComponent::Collide(trip, sphereNode, 0, 0, kTripNoGroup);
#pragma once

#include "game/core/bound_sphere.h"
#include "game/core/contact_area.h"
#include "game/core/tagged_node.h"
#include "game/core/vector.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The source block as the data pack stores it (little-endian): a word that is not read, the area
// count, then count TripArea records of 24 little-endian words each.
inline constexpr u32 kTripDataHeaderSize = 8;
inline constexpr u32 kTripDataAreaSize = 96;

// BoundSphere::flags bits read by the component.
inline constexpr u32 kTripSphereIgnoreAreas = 0x2;      // ignores areas of kind other than 3
inline constexpr u32 kTripSphereResolveKind2 = 0x80;    // may be resolved against kind-2 areas
inline constexpr u32 kTripSphereTestOnly = 0x100;       // only tested against kind other than 3

// Bits of the answer of TripComponent::Collide above the areas' TripAreaIds.
inline constexpr u32 kTripPushedOffCorner = 0x0100'0000;
inline constexpr u32 kTripPushedOffEdge = 0x0200'0000;
// An id that answers the plane pass without adding to the listed form's answer.
inline constexpr u32 kTripSilentId = 0x00FF'FFFF;
// The excluded group that excludes nothing; also a group that never sets the down vector.
inline constexpr u32 kTripNoGroup = 255;

// TripArea::Resolve modes.
enum TripResolveMode : u32 {
  kTripResolvePlane = 0,
  kTripResolveCorner = 1,
  kTripResolveEdge = 2,
};

struct TripComponent {
  /*0x00*/ TaggedNode node;       // tag TRIP, payload the component
  /*0x20*/ be<u32> owner;
  /*0x24*/ be<u32> pad_24[3];
  /*0x30*/ SphereNode bounds;     // covers the triangles of all areas in world space
  /*0x70*/ SphereNode boundsCopy;
  /*0xB0*/ be<s32> areaCount;
  /*0xB4*/ be<u32> areaTable;     // areaCount console pointers to TripArea blocks
  /*0xB8*/ be<u32> pad_B8[2];
  /*0xC0*/ Vector4 downVector;    // of the last area with a group that caught the sphere
  /*0xD0*/ be<u32> lastWord;
  /*0xD4*/ be<u32> pad_D4[3];

  // Builds the component from the `blockSize` bytes of a TripData block at `block`, copying every
  // area. A block too short for its count, or a lack of memory, gives an empty component (logged).
  static u32 Construct(u32 object, u32 block, u32 blockSize);
  // Frees the areas and the table, then the node part.
  static void Destruct(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);

  // The areas the sphere of `node` touches, the sphere moved as they resolve it. `list` is 0 (all
  // areas) or `count` big-endian 16-bit area indices; with a list, areas of `excludedGroup` (255:
  // none) are left out. The answer: TripAreaIds, with kTripPushedOffCorner or kTripPushedOffEdge.
  static u32 Collide(u32 component, u32 node, u32 list, s32 count, u32 excludedGroup);
};
GUEST_OFFSET(TripComponent, owner, 0x20);
GUEST_OFFSET(TripComponent, bounds, 0x30);
GUEST_OFFSET(TripComponent, boundsCopy, 0x70);
GUEST_OFFSET(TripComponent, areaCount, 0xB0);
GUEST_OFFSET(TripComponent, areaTable, 0xB4);
GUEST_OFFSET(TripComponent, downVector, 0xC0);
GUEST_OFFSET(TripComponent, lastWord, 0xD0);
GUEST_SIZE(TripComponent, 0xE0);

// The factor of the bounds: centre and radius are halves of the box's sum and diagonal.
extern guest::Constant<be<f32>> TripBoundsScale;
extern guest::ClassTable TripComponentTable;

}  // namespace game
