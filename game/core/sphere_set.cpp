#include "game/core/sphere_set.h"

#include <cstddef>

#include "game/core/allocation.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kBounds = offsetof(SphereSet, bounds);
constexpr u32 kCount = offsetof(SphereSet, count);
constexpr u32 kCapacity = offsetof(SphereSet, capacity);
constexpr u32 kMembers = offsetof(SphereSet, members);
constexpr u32 kNodeStorage = offsetof(SphereSet, nodeStorage);
// The most members whose node storage still has a size in 32 bits.
constexpr s32 kMostMembers = static_cast<s32>(0xFFFF'FFFFu / sizeof(SphereNode));

s32 CountOf(u32 set) { return static_cast<s32>(guest::Load32(set + kCount)); }

u32 MemberOf(u32 set, s32 index) {
  return guest::Load32(guest::Load32(set + kMembers) + 4 * static_cast<u32>(index));
}

bool IsActive(u32 node) { return guest::LoadF32(node + kNodeSphere + offsetof(BoundSphere, w)) != 0.0f; }

void SetCountAndTables(u32 set, s32 count, u32 members, u32 nodes) {
  guest::Store32(set + kCount, static_cast<u32>(count));
  guest::Store32(set + kCapacity, static_cast<u32>(count));
  guest::Store32(set + kMembers, members);
  guest::Store32(set + kNodeStorage, nodes);
}

}  // namespace

void SphereSet::Allocate(u32 set, s32 n) {
  SetCountAndTables(set, n, 0, 0);
  if (n == 0) return;
  const u32 count = static_cast<u32>(n);
  const u32 members = n > 0 && n <= kMostMembers ? OperatorNewArray(count * 4) : 0;
  const u32 nodes = members != 0 ? OperatorNewArray(count * sizeof(SphereNode)) : 0;
  if (nodes == 0) {
    // Left empty, holding nothing, rather than half built: every set operation handles count 0.
    OperatorDelete(members);
    SetCountAndTables(set, 0, 0, 0);
    return;
  }
  guest::Store32(set + kMembers, members);
  for (u32 i = 0; i < count; ++i) {
    const u32 node = nodes + i * sizeof(SphereNode);
    guest::Store32(node + offsetof(SphereNode, classTable), SphereNodeTable.address());
    guest::Store32(members + 4 * i, node);
    BoundSphere::Reset(node + kNodeSphere);
    guest::Store32(node + kNodeSphere + offsetof(BoundSphere, flags), 0);
  }
  guest::Store32(set + kNodeStorage, nodes);
}

void SphereSet::Clear(u32 set) {
  const u32 nodes = guest::Load32(set + kNodeStorage);
  if (nodes != 0) OperatorDelete(nodes);
  guest::Store32(set + kNodeStorage, 0);
  const u32 members = guest::Load32(set + kMembers);
  if (members != 0) OperatorDelete(members);
  SetCountAndTables(set, 0, 0, 0);
}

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
