#include "game/core/bound_sphere.h"

#include <cmath>

#include "game/core/vector.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_CLASS_TABLE(SphereNodeTable, {nullptr});

namespace {

constexpr u32 kSphereWords = sizeof(BoundSphere) / 4;

u32 SphereOf(u32 node) { return node + offsetof(SphereNode, sphere); }

float RadiusOf(u32 sphere) { return guest::LoadF32(sphere + offsetof(BoundSphere, radius)); }

void CopySphere(u32 destination, u32 source) {
  for (u32 i = 0; i < kSphereWords; ++i) guest::Store32(destination + 4 * i, guest::Load32(source + 4 * i));
}

}  // namespace

void BoundSphere::Reset(u32 sphere) {
  maths::StoreFloat4(sphere, {0.0f, 0.0f, 0.0f, 1.0f});
  guest::StoreF32(sphere + offsetof(BoundSphere, radius), 0.0f);
}

void BoundSphere::Enclose(u32 sphere, u32 node) {
  const u32 other = SphereOf(node);
  maths::Float4 centre = maths::LoadFloat3(sphere);
  const maths::Float4 other_centre = maths::LoadFloat3(other);
  const float r = RadiusOf(sphere);
  const float other_r = RadiusOf(other);

  float min[3];
  bool changed[3];
  for (int axis = 0; axis < 3; ++axis) {
    min[axis] = centre[axis] - r;
    float max = min[axis] + 2.0f * r;
    const float other_min = other_centre[axis] - other_r;
    const float other_max = other_min + 2.0f * other_r;
    changed[axis] = false;
    if (other_max > max) {
      max = other_max;
      changed[axis] = true;
    }
    if (min[axis] > other_min) {
      min[axis] = other_min;
      changed[axis] = true;
    }
    if (changed[axis]) centre[axis] = (min[axis] + max) * 0.5f;
  }

  float radius = centre[0] - min[0];
  if (centre[1] - min[1] > radius) radius = centre[1] - min[1];
  if (centre[2] - min[2] > radius) radius = centre[2] - min[2];

  for (u32 axis = 0; axis < 3; ++axis) {
    if (changed[axis]) guest::StoreF32(sphere + 4 * axis, centre[axis]);
  }
  guest::StoreF32(sphere + offsetof(BoundSphere, radius), radius);
}

u32 BoundSphere::CubesOverlap(u32 a, u32 b) {
  const maths::Float4 ca = maths::LoadFloat3(a);
  const maths::Float4 cb = maths::LoadFloat3(b);
  const float reach = RadiusOf(a) + RadiusOf(b);
  for (int axis = 0; axis < 3; ++axis) {
    if (!(std::fabs(ca[axis] - cb[axis]) <= reach)) return 0;
  }
  return 1;
}

void BoundSphere::Merge(u32 a, u32 b) {
  const u32 sa = SphereOf(a);
  const u32 sb = SphereOf(b);
  const float d = Vector3::Distance(sa, sb);
  float ra = RadiusOf(sa);
  float rb = RadiusOf(sb);
  if (ra > d + rb) return;  // b lies inside a
  if (rb > d + ra) {        // a lies inside b
    CopySphere(sa, sb);
    return;
  }
  if (rb > ra) {
    // Swap completely, so that a holds the larger sphere.
    u32 words[kSphereWords];
    for (u32 i = 0; i < kSphereWords; ++i) words[i] = guest::Load32(sa + 4 * i);
    CopySphere(sa, sb);
    for (u32 i = 0; i < kSphereWords; ++i) guest::Store32(sb + 4 * i, words[i]);
    const float larger = rb;
    rb = ra;
    ra = larger;
  }
  const float radius = 0.5f * ((ra + rb) + d);
  guest::StoreF32(sa + offsetof(BoundSphere, radius), radius);
  if (d != 0.0f) {  // also when d is not a number
    const float t = (radius - ra) / d;
    maths::StoreFloat4(sa, maths::Lerp(maths::LoadFloat4(sb), maths::LoadFloat4(sa), t));
  }
}

u32 SphereNode::Overlaps(u32 a, u32 b) {
  const u32 sa = SphereOf(a);
  const u32 sb = SphereOf(b);
  return Vector3::Distance(sa, sb) < RadiusOf(sa) + RadiusOf(sb) ? 1 : 0;
}

u32 SphereNode::CubesOverlap(u32 a, u32 b) { return BoundSphere::CubesOverlap(SphereOf(a), b); }

}  // namespace game
