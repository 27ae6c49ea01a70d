#include "game/core/sphere_set.h"

#include <cstddef>

#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kBounds = offsetof(SphereSet, bounds);
constexpr u32 kNodeSphere = offsetof(SphereNode, sphere);

s32 CountOf(u32 set) { return static_cast<s32>(guest::Load32(set + offsetof(SphereSet, count))); }

u32 MemberOf(u32 set, s32 index) {
  return guest::Load32(guest::Load32(set + offsetof(SphereSet, members)) + 4 * static_cast<u32>(index));
}

bool IsActive(u32 node) { return guest::LoadF32(node + kNodeSphere + offsetof(BoundSphere, w)) != 0.0f; }

}  // namespace

void SphereSet::UpdateBounds(u32 set) {
  const u32 bounds = set + kBounds;
  bool first = true;
  for (s32 i = 0; i < CountOf(set); ++i) {
    const u32 node = MemberOf(set, i);
    if (!IsActive(node)) continue;
    if (first) {
      // Centre vector and radius as they are; the flags stay the set's own.
      for (u32 word = 0; word < 5; ++word) guest::Store32(bounds + 4 * word, guest::Load32(node + kNodeSphere + 4 * word));
      first = false;
    } else {
      BoundSphere::Enclose(bounds, node);
    }
  }
}

void SphereSet::FindOverlappingPair(u32 out, u32 a, u32 b) {
  guest::Store8(out + offsetof(SpherePairHit, hit), 0);
  const u32 b_bounds = b + kBounds;
  if (BoundSphere::CubesOverlap(a + kBounds, b_bounds) == 0) return;
  const s32 a_count = CountOf(a);
  const s32 b_count = CountOf(b);
  for (s32 i = 0; i < a_count; ++i) {
    const u32 member_a = MemberOf(a, i);
    if (!IsActive(member_a) || SphereNode::CubesOverlap(member_a, b_bounds) == 0) continue;
    for (s32 j = 0; j < b_count; ++j) {
      const u32 member_b = MemberOf(b, j);
      if (!IsActive(member_b)) continue;
      if ((guest::Load32(member_b + kNodeSphere + offsetof(BoundSphere, flags)) & kSphereSkipAsSecond) != 0) continue;
      if (SphereNode::Overlaps(member_a, member_b) != 0) {
        guest::Store8(out + offsetof(SpherePairHit, hit), 1);
        guest::Store8(out + offsetof(SpherePairHit, indexA), static_cast<u8>(i));
        guest::Store8(out + offsetof(SpherePairHit, indexB), static_cast<u8>(j));
        return;
      }
    }
  }
}

}  // namespace game
