// Sets of SphereNodes with a bounding sphere over all of them, and the search for the first
// overlapping pair of members of two sets.
#pragma once

#include "game/core/bound_sphere.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

struct SphereSet {
  /*0x00*/ be<s32> count;
  /*0x04*/ be<s32> capacity;
  /*0x08*/ be<u32> members;  // console address of `count` SphereNode addresses, or 0
  /*0x0C*/ be<u32> pad_0C;
  /*0x10*/ BoundSphere bounds;
  /*0x28*/ be<u32> pad_28[2];
  /*0x30*/ be<u32> nodeStorage;  // the `count` nodes behind the member table, or 0
  /*0x34*/ be<u32> pad_34[3];

  // Sets count and capacity to n and gives the set n members (member table and node storage from
  // the array allocation), every member reset: centre (0, 0, 0), w 1.0, radius 0.0, flags 0. n = 0
  // allocates nothing. Earlier tables are not freed (Clear first). When an allocation fails, or n
  // is negative or too large to allocate, the set is left empty: no tables, count and capacity 0.
  static void Allocate(u32 set, s32 n);
  // Frees the node storage and the member table; count and capacity 0. The nodes' virtual
  // operations are not called.
  static void Clear(u32 set);
  // Recomputes `bounds` from the active members (w not 0.0) in table order; with none it keeps
  // its earlier value.
  static void UpdateBounds(u32 set);
  // Fills `out` with the first pair (smallest index in a, then in b) whose centres are closer
  // than their radii add up to; out.hit = 0 when there is none.
  static void FindOverlappingPair(u32 out, u32 a, u32 b);
};
GUEST_OFFSET(SphereSet, members, 0x08);
GUEST_OFFSET(SphereSet, bounds, 0x10);
GUEST_OFFSET(SphereSet, nodeStorage, 0x30);
GUEST_SIZE(SphereSet, 64);

struct SpherePairHit {
  /*0x00*/ u8 hit;
  /*0x01*/ u8 indexA;  // member-table positions, modulo 256
  /*0x02*/ u8 indexB;
};
GUEST_SIZE(SpherePairHit, 3);

}  // namespace game
