#include "game/render/render_node.h"

#include <cstring>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/heap.h"
#include "game/core/matrix.h"
#include "game/core/vector.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

GUEST_GLOBAL(be<u32>, CurrentScreenTransform, guest::kDataSegment);

// One half in all three axes and an extent factor of two: only with these do the centred box, the
// corner-anchored boxes, the corners and the box centre describe the same quad.
GUEST_CONST(be<f32>, NodeHalfFactor, guest::kDataSegment, 0.5f);
GUEST_CONST(be<f32>, NodeHalfFactorY, guest::kDataSegment, 0.5f);
GUEST_CONST(be<f32>, NodeHalfFactorZ, guest::kDataSegment, 0.5f);
GUEST_CONST(be<f32>, NodeExtentFactor, guest::kDataSegment, 2.0f);

namespace {
ScreenTransform* ScreenTransformAt(u32 record) { return guest::View<ScreenTransform>(record); }

void Set4(be<f32>* v, f32 a, f32 b, f32 c, f32 d) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
}

// Position and translation row from the 16 bytes at `position`, layer = truncated z.
void StorePosition(u32 node, u32 position) {
  std::memmove(RenderStateBaseAt(node)->position, guest::HostAddress(position), 16);
  std::memmove(&RenderStateBaseAt(node)->matrix.m[3][0], guest::HostAddress(position), 16);
  RenderStateBaseAt(node)->layer = guest::SaturatingCast<s32>(static_cast<f32>(RenderStateBaseAt(node)->position[2]));
}

struct Extent {
  f32 x, y, z;
};
Extent HalfExtentOf(u32 node) {
  guest::StackFrame frame;
  const u32 result = frame.Alloc(16);
  CallNodeVectorSlot(node, kNodeSlotGetHalfExtent, result);
  return {guest::LoadF32(result), guest::LoadF32(result + 4), guest::LoadF32(result + 8)};
}

be<f32>* Corner(u32 corners, u32 i) { return guest::View<CornerRecord>(corners)->corners[i]; }

// Calls a slot that takes (node, 16-byte vector) with (x, y, z, 1.0) on the console stack.
void CallWithVector(u32 node, u32 slot, f32 x, f32 y, f32 z) {
  guest::StackFrame frame;
  const u32 vector = frame.Alloc(16);
  Set4(guest::View<be<f32>>(vector), x, y, z, 1.0f);
  guest::CallVirtual<void>(node, slot, vector);
}

}  // namespace

// --- ScreenTransform ---

void InitFloatRecord32(u32 record) {
  ScreenTransform* t = ScreenTransformAt(record);
  t->scaleX = 1.0f;
  t->scaleY = 1.0f;
  t->offsetX = 0.0f;
  t->offsetY = 0.0f;
  t->scaleFlag = 0;
  t->halvingFlag = 0;
  t->offsetFlag = 0;
  t->spare = 0;
}

void CopyMemory32(u32 destination, u32 source) {
  std::memmove(guest::HostAddress(destination), guest::HostAddress(source), 32);
}

u32 ScreenTransform::Construct(u32 record) {
  InitFloatRecord32(record);
  *CurrentScreenTransform = record;
  return record;
}

void ScreenTransform::Destruct(u32) { *CurrentScreenTransform = 0; }

void ScreenTransform::EnableAll(u32 record) {
  ScreenTransformAt(record)->scaleFlag = 1;
  ScreenTransformAt(record)->halvingFlag = 1;
  ScreenTransformAt(record)->offsetFlag = 1;
}

bool ScreenTransformHalves() {
  const u32 record = *CurrentScreenTransform;
  return record != 0 && ScreenTransformAt(record)->halvingFlag == 1;
}

// --- RenderStateBase ---

u32 RenderStateBase::Construct(u32 node) {
  RenderStateBase* s = RenderStateBaseAt(node);
  s->classTable = RenderStateBaseTable.address();
  Set4(s->position, 0.0f, 0.0f, 0.0f, 1.0f);
  Set4(s->scale, 1.0f, 1.0f, 1.0f, 1.0f);
  for (auto& c : s->colour) c = 255;
  Set4(s->pivot, *NodeHalfFactor, *NodeHalfFactor, 0.0f, 1.0f);
  Set4(s->angles, 0.0f, 0.0f, 0.0f, 1.0f);
  Matrix44::SetIdentity(node + offsetof(RenderStateBase, matrix));
  s = RenderStateBaseAt(node);
  s->parent = 0;
  s->layer = 0;
  s->drawFlags = 1;
  s->tintA = 0;
  s->tintB = 0;
  s->blurMode = 0;
  s->axisRadius = 0;
  Set4(s->textureRect, 0.0f, 0.0f, 1.0f, 1.0f);
  Set4(s->size, 0.0f, 0.0f, 0.0f, 1.0f);
  return node;
}

void RenderStateBase::Destruct(u32 node) { RenderStateBaseAt(node)->classTable = RenderStateBaseTable.address(); }

void RenderStateBase::DeletingDestructor(u32 node, u32 flags) {
  Destruct(node);
  if (flags & 1) FreeHeapBlock(node, 1);
}

void RenderStateBase::SetRotation(u32 node, f32 x, f32 y, f32 z) {
  Set4(RenderStateBaseAt(node)->angles, x, y, z, 1.0f);
  Matrix44::SetRotationEulerTranslation(node + offsetof(RenderStateBase, matrix),
                                        node + offsetof(RenderStateBase, position),
                                        node + offsetof(RenderStateBase, angles));
}

void StoreFourWordsAt16And144(u32 node, u32 position) { StorePosition(node, position); }

void SetPositionXYZ(u32 node, f32 x, f32 y, f32 z) {
  guest::StackFrame frame;
  const u32 position = frame.Alloc(16);
  Set4(guest::View<be<f32>>(position), x, y, z, 1.0f);
  StorePosition(node, position);
}

void InvokeSlot5WithVector3(u32 node, f32 x, f32 y, f32 z) { CallWithVector(node, kNodeSlotSetPosition, x, y, z); }

void RenderNode::SetVectorA(u32 node, f32 x, f32 y, f32 z) { CallWithVector(node, kNodeSlotPlaceCentred, x, y, z); }

void RenderNode::SetVectorB(u32 node, f32 x, f32 y, f32 z) { CallWithVector(node, kNodeSlotPlaceTopLeft, x, y, z); }

void SetColourRGB(u32 node, s32 red, s32 green, s32 blue) {
  RenderStateBaseAt(node)->colour[0] = red;
  RenderStateBaseAt(node)->colour[1] = green;
  RenderStateBaseAt(node)->colour[2] = blue;
}

void SetColourFromArray(u32 node, u32 rgb) {
  SetColourRGB(node, static_cast<s32>(guest::Load32(rgb)), static_cast<s32>(guest::Load32(rgb + 4)),
               static_cast<s32>(guest::Load32(rgb + 8)));
}

void GetScaledSize(u32 result, u32 node) {
  const RenderStateBase* s = RenderStateBaseAt(node);
  Set4(guest::View<be<f32>>(result), s->scale[0] * s->size[0], s->scale[1] * s->size[1], s->scale[2] * s->size[2],
       1.0f);
}

void GetHalfExtent(u32 result, u32 node) {
  GetScaledSize(result, node);
  be<f32>* r = guest::View<be<f32>>(result);
  Set4(r, *NodeHalfFactor * r[0], *NodeHalfFactorY * r[1], *NodeHalfFactorZ * r[2], 1.0f);
}

void IgnoreExtraValues(u32, f32, f32, f32) {}
void IgnoreCornerColour(u32, u32, u32) {}

void CallNodeVectorSlot(u32 node, u32 slot, u32 result) {
  guest::Call<void>(guest::Load32(guest::Load32(node) + 4 * slot), result, node);
}

// --- RenderItemBase ---

u32 RenderItemBase::Construct(u32 node) {
  RenderStateBase::Construct(node);
  RenderItemBase* n = RenderItemBaseAt(node);
  n->base.classTable = RenderItemBaseTable.address();
  Set4(n->boundsMin, 0.0f, 0.0f, 0.0f, 1.0f);
  Set4(n->boundsMax, 0.0f, 0.0f, 0.0f, 1.0f);
  n->blendMode = 0;
  n->addressMode = 2;
  n->drawOption = -1;
  n->blendEnable = 1;
  n->base.layer = guest::SaturatingCast<s32>(static_cast<f32>(n->base.position[2]));
  n->anchorMode = 0;
  n->secondPrepare = 0;
  return node;
}

void RenderItemBase::SetPosition(u32 node, u32 position) {
  StorePosition(node, position);
  const Extent e = HalfExtentOf(node);
  RenderItemBase* n = RenderItemBaseAt(node);
  const f32 x = n->base.position[0], y = n->base.position[1], z = n->base.position[2], w = n->base.position[3];
  Set4(n->boundsMin, x - e.x, y - e.y, z - e.z, w);
  Set4(n->boundsMax, x + e.x, y + e.y, z + e.z, w);
  n->anchorMode = 0;
}

void RenderItemBase::SetPositionTopLeft(u32 node, u32 position) {
  StorePosition(node, position);
  const Extent e = HalfExtentOf(node);
  RenderItemBase* n = RenderItemBaseAt(node);
  const f32 t = *NodeExtentFactor;
  const f32 x = n->base.position[0], y = n->base.position[1], z = n->base.position[2], w = n->base.position[3];
  Set4(n->boundsMin, x, y, z, w);
  Set4(n->boundsMax, x + t * e.x, y + t * e.y, z + t * e.z, w);
  n->anchorMode = 1;
}

void RenderItemBase::SetPositionTopRight(u32 node, u32 position) {
  StorePosition(node, position);
  const Extent e = HalfExtentOf(node);
  RenderItemBase* n = RenderItemBaseAt(node);
  const f32 t = *NodeExtentFactor;
  const f32 x = n->base.position[0], y = n->base.position[1], z = n->base.position[2];
  // The box does not reach out in z here, and its fourth components stay as they were.
  n->boundsMin[0] = x - t * e.x;
  n->boundsMin[1] = y;
  n->boundsMin[2] = z;
  n->boundsMax[0] = x;
  n->boundsMax[1] = y + t * e.y;
  n->boundsMax[2] = z;
  n->anchorMode = 2;
}

void GetBoundsCentre(u32 result, u32 node) {
  const RenderItemBase* n = RenderItemBaseAt(node);
  const f32 h = *NodeHalfFactor;
  Set4(guest::View<be<f32>>(result), (n->boundsMin[0] + n->boundsMax[0]) * h, (n->boundsMin[1] + n->boundsMax[1]) * h,
       n->boundsMin[2], 1.0f);
}

void SetSecondPrepare(u32 node, u32 value) { RenderItemBaseAt(node)->secondPrepare = value; }

// --- the passes ---

void ComputePivotCorners(u32 node, u32 corners) {
  guest::StackFrame frame;
  const u32 sizeRecord = frame.Alloc(16);
  CallNodeVectorSlot(node, kNodeSlotGetScaledSize, sizeRecord);
  const f32 w = guest::LoadF32(sizeRecord), h = guest::LoadF32(sizeRecord + 4);
  const f32 px = RenderStateBaseAt(node)->pivot[0], py = RenderStateBaseAt(node)->pivot[1];
  const f32 z = static_cast<f32>(static_cast<s32>(RenderStateBaseAt(node)->layer));
  const f32 left = -(px * w), right = w - px * w, top = -(py * h), bottom = h - py * h;
  Set4(Corner(corners, kCornerTopLeft), left, top, z, 1.0f);
  Set4(Corner(corners, kCornerBottomLeft), left, bottom, z, 1.0f);
  Set4(Corner(corners, kCornerTopRight), right, top, z, 1.0f);
  Set4(Corner(corners, kCornerBottomRight), right, bottom, z, 1.0f);
}

void ComputeItemCorners(u32 node, u32 corners) {
  const u32 mode = RenderItemBaseAt(node)->anchorMode;
  if (mode != 1 && mode != 2) {
    ComputePivotCorners(node, corners);
    return;
  }
  guest::StackFrame frame;
  const u32 sizeRecord = frame.Alloc(16);
  CallNodeVectorSlot(node, kNodeSlotGetScaledSize, sizeRecord);
  const f32 w = guest::LoadF32(sizeRecord), h = guest::LoadF32(sizeRecord + 4);
  const f32 z = static_cast<f32>(static_cast<s32>(RenderStateBaseAt(node)->layer));
  const f32 left = mode == 1 ? 0.0f : -w, right = mode == 1 ? w : 0.0f;
  Set4(Corner(corners, kCornerTopLeft), left, 0.0f, z, 1.0f);
  Set4(Corner(corners, kCornerBottomLeft), left, h, z, 1.0f);
  Set4(Corner(corners, kCornerTopRight), right, 0.0f, z, 1.0f);
  Set4(Corner(corners, kCornerBottomRight), right, h, z, 1.0f);
}

void AdjustCornersForScale(u32 node, u32 corners) {
  const RenderItemBase* n = RenderItemBaseAt(node);
  const u32 mode = n->anchorMode;
  if (mode == 0) return;
  const f32 sx = n->base.scale[0], sy = n->base.scale[1];
  const f32 a = n->base.size[0], b = n->base.size[1];
  const f32 dx = mode == 1 ? (1.0f - sx) * a : (sx - 1.0f) * a;
  const f32 dy = (1.0f - sy) * b;
  for (u32 i = 0; i < 4; ++i) {
    be<f32>* c = Corner(corners, i);
    c[0] = c[0] + dx;
    c[1] = c[1] + dy;
  }
}

void TransformCorners(u32 node, u32 corners) {
  guest::StackFrame frame;
  u32 m = node + offsetof(RenderStateBase, matrix);
  if (const u32 parent = RenderStateBaseAt(node)->parent) {
    // Only the parent's own matrix: a parent's parent plays no part.
    const u32 product = frame.Alloc(sizeof(Matrix44));
    console::gfxutil::MatrixMultiply(product, m, parent + offsetof(RenderStateBase, matrix));
    m = product;
  }
  // The matrix is read once for the four corners unless the corners overlap it (then each corner
  // sees the ones transformed before it, as corner-by-corner transforms do).
  const bool overlaps = u64{corners} < u64{m} + sizeof(Matrix44) && u64{m} < u64{corners} + 64;
  if (overlaps) {
    for (u32 i = 0; i < 4; ++i) {
      const u32 c = corners + 16 * i;
      TransformVector4(c, m, c);
    }
  } else {
    const maths::Float44 matrix = maths::LoadMatrix(m);
    for (u32 i = 0; i < 4; ++i) {
      const u32 c = corners + 16 * i;
      maths::StoreFloat4(c, maths::Transform(maths::LoadFloat4(c), matrix));
    }
  }
  // Drawing before the record exists, or after it is gone, maps nothing further.
  const u32 record = *CurrentScreenTransform;
  if (record == 0) return;
  const ScreenTransform* t = ScreenTransformAt(record);
  for (u32 i = 0; i < 4; ++i) {
    be<f32>* c = Corner(corners, i);
    if (t->offsetFlag == 1) {
      c[0] = c[0] + t->offsetX;
      c[1] = c[1] + t->offsetY;
    }
    if (t->scaleFlag == 1) {
      c[0] = c[0] * t->scaleX;
      c[1] = c[1] * t->scaleY;
    }
  }
}

GUEST_FUNCTION_AUTO(RenderStateBase::DeletingDestructor);
GUEST_FUNCTION_AUTO(StoreFourWordsAt16And144);
GUEST_FUNCTION_AUTO(RenderItemBase::SetPosition);
GUEST_FUNCTION_AUTO(RenderItemBase::SetPositionTopLeft);
GUEST_FUNCTION_AUTO(RenderItemBase::SetPositionTopRight);
GUEST_FUNCTION_AUTO(SetPositionXYZ);
GUEST_FUNCTION_AUTO(SetColourFromArray);
GUEST_FUNCTION_AUTO(GetBoundsCentre);
GUEST_FUNCTION_AUTO(SetSecondPrepare);
GUEST_FUNCTION_AUTO(GetScaledSize);
GUEST_FUNCTION_AUTO(GetHalfExtent);
GUEST_FUNCTION_AUTO(TransformCorners);
GUEST_FUNCTION_AUTO(IgnoreExtraValues);
GUEST_FUNCTION_AUTO(IgnoreCornerColour);
GUEST_FUNCTION_AUTO(RenderNode::SetVectorA);
GUEST_FUNCTION_AUTO(RenderNode::SetVectorB);

// The base has no box: all three placements set the position alone, and it draws nothing.
GUEST_CLASS_TABLE(RenderStateBaseTable,
                  {RenderStateBase::DeletingDestructor, nullptr, StoreFourWordsAt16And144, StoreFourWordsAt16And144,
                   StoreFourWordsAt16And144, StoreFourWordsAt16And144, SetPositionXYZ, SetColourFromArray, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, GetScaledSize, GetHalfExtent,
                   nullptr, TransformCorners, IgnoreExtraValues, IgnoreCornerColour});
GUEST_CLASS_TABLE_DERIVED(RenderItemBaseTable, RenderStateBaseTable, kNodeSlotCount,
                          {{kNodeSlotPlaceCentred, RenderItemBase::SetPosition},
                           {kNodeSlotPlaceTopLeft, RenderItemBase::SetPositionTopLeft},
                           {kNodeSlotPlaceTopRight, RenderItemBase::SetPositionTopRight},
                           {kNodeSlotSetPosition, RenderItemBase::SetPosition},
                           {kNodeSlotGetBoundsCentre, GetBoundsCentre},
                           {kNodeSlotSetSecondPrepare, SetSecondPrepare}});

}  // namespace game
