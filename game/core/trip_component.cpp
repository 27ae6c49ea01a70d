#include "game/core/trip_component.h"

#include <cstddef>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/system/little_endian.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_CONST(be<f32>, TripBoundsScale, guest::kDataSegment, 0.5f);

namespace {

constexpr u32 kTripTag = MakeTag("TRIP");
constexpr u32 kAreaLastWord = offsetof(TripArea, contactState);

TripComponent* Component(u32 object) { return guest::View<TripComponent>(object); }

u32 AreaAt(u32 component, u32 index) { return guest::Load32(Component(component)->areaTable + 4 * index); }

u32 AreaId(u32 area) { return guest::Load32(area + kAreaLastWord) & kTripAreaIdMask; }

// The area's matrix without the x range in [0][3] and [1][3], inverted: area space to world.
maths::Float44 AreaToWorld(u32 area) {
  maths::Float44 m = maths::LoadMatrix(area);
  m.m[0][3] = 0.0f;
  m.m[1][3] = 0.0f;
  return maths::InverseRigid(m);
}

void ResetSphereNode(u32 node) {
  SphereNode* n = guest::View<SphereNode>(node);
  n->classTable = SphereNodeTable.address();
  for (auto& word : n->pad_04) word = 0;
  for (auto& word : n->pad_28) word = 0;
  BoundSphere::Reset(node + kNodeSphere);
  n->sphere.flags = 0;
}

// How many areas the block holds, or 0 (logged) when its size cannot hold the count it gives.
u32 CheckedAreaCount(u32 block, u32 blockSize) {
  if (blockSize < kTripDataHeaderSize) {
    zix::CoreLog().error("TRIP: a block of {} bytes at {:08X} is too short for its header; no areas", blockSize, block);
    return 0;
  }
  const u32 count = ReadLE32(guest::HostAddress(block + 4));
  const u64 needed = kTripDataHeaderSize + u64{kTripDataAreaSize} * count;
  if (static_cast<s32>(count) < 0 || needed > blockSize) {
    zix::CoreLog().error("TRIP: a block of {} bytes at {:08X} cannot hold its {} areas; no areas", blockSize, block,
                         count);
    return 0;
  }
  return count;
}

// Frees the areas made so far and the table, leaving the component empty.
void ReleaseAreas(u32 object, u32 made) {
  TripComponent* c = Component(object);
  const u32 table = c->areaTable;
  if (table != 0) {
    for (u32 i = 0; i < made; ++i) {
      const u32 area = guest::Load32(table + 4 * i);
      if (area != 0) FreeHeapBlock(area, kHeapBlockObject);
      guest::Store32(table + 4 * i, 0);
    }
    FreeHeapBlock(table, kHeapBlockArray);
  }
  c = Component(object);
  c->areaTable = 0;
  c->areaCount = 0;
}

// Copies the areas from the block and gives the world box of their triangles; false (nothing
// kept) when memory ran out.
bool CopyAreas(u32 object, u32 block, u32 count, maths::Float4& low, maths::Float4& high) {
  const u32 table = OperatorNewArray(4 * count);
  if (table == 0) {
    zix::CoreLog().error("TRIP: no memory for the table of {} areas", count);
    return false;
  }
  Component(object)->areaTable = table;
  Component(object)->areaCount = static_cast<s32>(count);
  for (u32 i = 0; i < count; ++i) {
    const u32 area = OperatorNew(kTripDataAreaSize);
    if (area == 0) {
      zix::CoreLog().error("TRIP: no memory for area {} of {}", i, count);
      ReleaseAreas(object, i);
      return false;
    }
    guest::Store32(table + 4 * i, area);
    const u32 source = block + kTripDataHeaderSize + kTripDataAreaSize * i;
    for (u32 w = 0; w < kTripDataAreaSize / 4; ++w) {
      guest::Store32(area + 4 * w, ReadLE32(guest::HostAddress(source + 4 * w)));
    }

    const maths::Float44 to_world = AreaToWorld(area);
    maths::Float4 corners[3];
    for (u32 k = 0; k < 3; ++k) {
      const u32 corner = area + offsetof(TripArea, triangle) + 8 * k;
      corners[k] = maths::Transform({guest::LoadF32(corner), 0.0f, guest::LoadF32(corner + 4), 1.0f}, to_world);
    }
    if (i == 0) low = high = corners[0];
    for (const maths::Float4& p : corners) {
      for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < low[axis]) low[axis] = p[axis];
      }
    }
    for (const maths::Float4& p : corners) {
      for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] > high[axis]) high[axis] = p[axis];
      }
    }
  }
  return true;
}

}  // namespace

u32 TripComponent::Construct(u32 object, u32 block, u32 blockSize) {
  TaggedNode::Construct(object, kTripTag, 0);
  TripComponent* c = Component(object);
  c->node.classTable = TripComponentTable.address();
  c->node.ownsList = 0;
  c->owner = 0;
  for (auto& word : c->pad_24) word = 0;
  for (auto& word : c->pad_B8) word = 0;
  for (auto& word : c->pad_D4) word = 0;
  c->areaCount = 0;
  c->areaTable = 0;
  maths::StoreFloat4(object + offsetof(TripComponent, downVector), {0.0f, 0.0f, 0.0f, 0.0f});
  ResetSphereNode(object + offsetof(TripComponent, bounds));
  ResetSphereNode(object + offsetof(TripComponent, boundsCopy));

  const u32 count = CheckedAreaCount(block, blockSize);
  maths::Float4 low{};
  maths::Float4 high{};
  // Without areas the bounds stay the empty sphere at the origin.
  if (count != 0 && CopyAreas(object, block, count, low, high)) {
    const float scale = TripBoundsScale.value();
    const maths::Float4 centre{scale * (low[0] + high[0]), scale * (low[1] + high[1]), scale * (low[2] + high[2]),
                               1.0f};
    const maths::Float4 diagonal{low[0] - high[0], low[1] - high[1], low[2] - high[2], 0.0f};
    const u32 sphere = object + offsetof(TripComponent, bounds) + kNodeSphere;
    maths::StoreFloat4(sphere, centre);
    guest::StoreF32(sphere + offsetof(BoundSphere, radius), scale * maths::Length(diagonal));
  }
  const u32 from = object + offsetof(TripComponent, bounds) + kNodeSphere;
  const u32 to = object + offsetof(TripComponent, boundsCopy) + kNodeSphere;
  for (u32 w = 0; w < sizeof(BoundSphere) / 4; ++w) guest::Store32(to + 4 * w, guest::Load32(from + 4 * w));

  c = Component(object);
  c->lastWord = 0;
  return object;
}

void TripComponent::Destruct(u32 object) {
  Component(object)->node.classTable = TripComponentTable.address();
  const s32 count = Component(object)->areaCount;
  ReleaseAreas(object, count > 0 ? static_cast<u32>(count) : 0);
  TaggedNode::Destruct(object);
}

void TripComponent::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, kHeapBlockObject);
}

u32 TripArea::Resolve(u32 area, u32 node, u32 mode) {
  const u32 state = guest::Load8(area + offsetof(TripArea, contactState));
  if (state == kTripContactNone) return 0;
  const u32 kind = guest::Load8(area + offsetof(TripArea, kind));
  const u32 flags = guest::Load32(node + kNodeSphere + offsetof(BoundSphere, flags));
  if (kind == kTripKindFlaggedOnly && (flags & kTripSphereResolveKind2) == 0) return 0;

  const maths::Float44 to_area = maths::LoadMatrix(area);
  const u32 triangle = area + offsetof(TripArea, triangle);
  if (kind != kTripKindAlwaysResolve && (flags & kTripSphereTestOnly) != 0) {
    // Tested only: the sphere stays where it is.
    if (mode != kTripResolvePlane || state != kTripContactOverSquare) return 0;
    guest::StackFrame frame;
    const u32 local = frame.Alloc(16);
    maths::Float4 centre = maths::LoadFloat4(node + kNodeSphere);
    centre[3] = 1.0f;
    maths::StoreFloat4(local, maths::Transform(centre, to_area));
    return PointInTriangleXZ(triangle, local) != 0 ? AreaId(area) : 0;
  }
  if (kind != kTripKindAlwaysResolve && (flags & kTripSphereIgnoreAreas) != 0) return 0;

  // Full resolution, on a copy of the sphere in area space.
  guest::StackFrame frame;
  const u32 local = frame.Alloc(sizeof(SphereNode));
  const u32 local_sphere = local + kNodeSphere;
  for (u32 w = 0; w < sizeof(BoundSphere) / 4; ++w) {
    guest::Store32(local_sphere + 4 * w, guest::Load32(node + kNodeSphere + 4 * w));
  }
  maths::Float4 centre = maths::LoadFloat4(local_sphere);
  centre[3] = 1.0f;
  centre = maths::Transform(centre, to_area);
  centre[3] = 1.0f;
  maths::StoreFloat4(local_sphere, centre);

  switch (mode) {
    case kTripResolvePlane:
      if (state != kTripContactOverSquare || PointInTriangleXZ(triangle, local_sphere) == 0) return 0;
      // Resting on the plane from the outer side, where area-space y is negative.
      guest::StoreF32(local_sphere + offsetof(BoundSphere, y),
                      -guest::LoadF32(local_sphere + offsetof(BoundSphere, radius)));
      break;
    case kTripResolveCorner:
      if (PushOffVertex(area, local) == 0) return 0;
      break;
    case kTripResolveEdge:
      if (PushOffEdge(area, local) == 0) return 0;
      break;
    default:
      return 0;
  }
  maths::StoreFloat4(node + kNodeSphere, maths::Transform(maths::LoadFloat4(local_sphere), AreaToWorld(area)));
  return AreaId(area);
}

namespace {

// The listed index at position i when it names an area; else 0xFFFFFFFF.
u32 ListedIndex(u32 component, u32 list, s32 i) {
  const u32 index = guest::Load16(list + 2 * static_cast<u32>(i));
  const s32 count = Component(component)->areaCount;
  return static_cast<s32>(index) < count ? index : 0xFFFF'FFFF;
}

// A landing: kind-1 areas keep only the new height, and an area with a group sets the down vector.
void AfterLanding(u32 component, u32 area, u32 node, u32 id, const maths::Float4& before) {
  if (((id >> 16) & 0xFF) == kTripKindKeepHeightOnly) {
    guest::StoreF32(node + kNodeSphere + offsetof(BoundSphere, x), before[0]);
    guest::StoreF32(node + kNodeSphere + offsetof(BoundSphere, z), before[2]);
  }
  const u32 group = id & 0xFF;
  if (group != 0 && group != kTripNoGroup) {
    TripArea::GetDownVector(area, component + offsetof(TripComponent, downVector));
  }
}

}  // namespace

u32 TripComponent::Collide(u32 component, u32 node, u32 list, s32 count, u32 excludedGroup) {
  const u32 sphere = node + kNodeSphere;
  if (list != 0) {
    // Indices come from stage data: one that names no area is passed over.
    for (s32 i = 0; i < count; ++i) {
      const u32 index = ListedIndex(component, list, i);
      if (index == 0xFFFF'FFFF) {
        zix::CoreLog().warn("TRIP: listed index {} at {:08X} is not below the area count {}; skipped",
                            guest::Load16(list + 2 * static_cast<u32>(i)), list + 2 * static_cast<u32>(i),
                            Component(component)->areaCount.get());
        continue;
      }
      TripArea::TestContact(AreaAt(component, index), node);
    }
    if ((excludedGroup & 0xFF) != kTripNoGroup) {
      for (s32 i = 0; i < count; ++i) {
        const u32 index = ListedIndex(component, list, i);
        if (index == 0xFFFF'FFFF) continue;
        const u32 area = AreaAt(component, index);
        if (guest::Load8(area + offsetof(TripArea, group)) == (excludedGroup & 0xFF)) {
          guest::Store8(area + offsetof(TripArea, contactState), kTripContactNone);
        }
      }
    }

    bool hit = false;
    u32 answer = 0;
    for (s32 i = 0; i < count; ++i) {
      const u32 index = ListedIndex(component, list, i);
      if (index == 0xFFFF'FFFF) continue;
      const u32 area = AreaAt(component, index);
      if (guest::Load8(area + offsetof(TripArea, contactState)) == kTripContactNone) continue;
      const maths::Float4 before = maths::LoadFloat4(sphere);
      const u32 id = TripArea::Resolve(area, node, kTripResolvePlane);
      if (id == 0) continue;
      hit = true;
      if (id != kTripSilentId) answer |= id;
      AfterLanding(component, area, node, id, before);
    }
    if (hit) return answer;

    for (s32 i = 0; i < count; ++i) {
      const u32 index = ListedIndex(component, list, i);
      if (index == 0xFFFF'FFFF) continue;
      const u32 id = TripArea::Resolve(AreaAt(component, index), node, kTripResolveEdge);
      if (id != 0) return id | kTripPushedOffEdge;
    }
    return 0;
  }

  const s32 areas = Component(component)->areaCount;
  for (s32 i = 0; i < areas; ++i) TripArea::TestContact(AreaAt(component, static_cast<u32>(i)), node);
  for (s32 i = 0; i < areas; ++i) {
    const u32 area = AreaAt(component, static_cast<u32>(i));
    const maths::Float4 before = maths::LoadFloat4(sphere);
    const u32 id = TripArea::Resolve(area, node, kTripResolvePlane);
    if (id == 0) continue;
    AfterLanding(component, area, node, id, before);
    return id;
  }
  for (s32 i = 0; i < areas; ++i) {
    const u32 id = TripArea::Resolve(AreaAt(component, static_cast<u32>(i)), node, kTripResolveCorner);
    if (id != 0) return id | kTripPushedOffCorner;
  }
  for (s32 i = 0; i < areas; ++i) {
    const u32 id = TripArea::Resolve(AreaAt(component, static_cast<u32>(i)), node, kTripResolveEdge);
    if (id != 0) return id | kTripPushedOffEdge;
  }
  return 0;
}

GUEST_FUNCTION_AUTO(TripComponent::DeletingDestructor);

// The node's table with the component's own destructor.
GUEST_CLASS_TABLE(TripComponentTable, {nullptr, nullptr, nullptr, TripComponent::DeletingDestructor, nullptr, nullptr,
                                       TaggedNode::BroadcastToEnabled});

}  // namespace game
