#include "game/framework/draw/element_evaluation.h"

#include <cmath>

#include "game/ctrp/render_object_bundle.h"
#include "game/framework/draw/element_values.h"
#include "game/render/render_node.h"
#include "runtime/base/number.h"

namespace game::element {

Colour EvaluateColour(u32 table, u32 record, bool instance) {
  const SlotTable* t = T(table);
  const SlotRecord* r = R(record);
  const SlotRecord* in = instance && t->instanceRecord != 0 ? R(t->instanceRecord) : nullptr;
  Colour c{};
  if (r->alphaOverride < 0.0f) {
    c.alpha = r->tint[3] * r->colour[3] * t->drawTint[3];
    if (in != nullptr) c.alpha = c.alpha * in->colour[3];
  } else {
    c.alpha = r->alphaOverride;
  }
  c.r = r->tint[0] * r->colour[0] * t->drawTint[0];
  c.g = r->tint[1] * r->colour[1] * t->drawTint[1];
  c.b = r->tint[2] * r->colour[2] * t->drawTint[2];
  if (in != nullptr) {
    c.r = c.r * in->colour[0];
    c.g = c.g * in->colour[1];
    c.b = c.b * in->colour[2];
  }
  return c;
}

Size EvaluateSize(u32 table, u32 record) {
  const SlotTable* t = T(table);
  const SlotRecord* r = R(record);
  Size s{r->width, r->height};
  if (t->instanceRecord != 0) {
    if (s.w == 0.0f) s.w = R(t->instanceRecord)->width;
    if (s.h == 0.0f) s.h = R(t->instanceRecord)->height;
  }
  if (s.w < 0.0f) s.w = 0.0f;
  if (s.h < 0.0f) s.h = 0.0f;
  return s;
}

Point EvaluatePosition(u32 table, u32 record) {
  const SlotTable* t = T(table);
  const SlotRecord* r = R(record);
  Point p;
  p.x = std::fma(static_cast<f32>(r->positionX), static_cast<f32>(t->drawScale[0]), t->drawOffset[0] + r->offset[0]);
  p.y = std::fma(static_cast<f32>(r->positionY), static_cast<f32>(t->drawScale[1]), t->drawOffset[1] + r->offset[1]);
  p.z = t->drawOffset[2] + r->offset[2] + r->positionZ;
  return p;
}

void ApplyAnchor(u32 table, u32 record, Point& p) {
  const SlotTable* t = T(table);
  const f32 a = *ElementAnchorFactor;
  const f32 w = t->drawAnchor[0] * t->drawScale[0];
  const f32 h = t->drawAnchor[1] * t->drawScale[1];
  switch (static_cast<u32>(R(record)->placementMode)) {
    case 4:
      return;
    case 1:
      p.x = std::fma(w, a, p.x);
      break;
    default:
      p.x = std::fma(-w, a, p.x);
      break;
  }
  p.y = std::fma(-h, a, p.y);
}

f32 ScaleX(u32 table, u32 record) { return R(record)->scaleFactor[0] * R(record)->scaleX * T(table)->drawScale[0]; }
f32 ScaleY(u32 table, u32 record) { return R(record)->scaleFactor[1] * R(record)->scaleY * T(table)->drawScale[1]; }

namespace {
s32 MirrorBits(u32 record) { return guest::SaturatingCast<s32>(static_cast<f32>(R(record)->mirrorBits)); }
}  // namespace

bool MirroredHorizontally(u32 table, u32 record) {
  if (T(table)->version < 2) return (MirrorBits(record) & 8) != 0;
  const s8 m = R(record)->mirror;
  return m == 1 || m == 3;
}

bool MirroredVertically(u32 table, u32 record) {
  if (T(table)->version < 2) return (MirrorBits(record) & 16) != 0;
  const s8 m = R(record)->mirror;
  return m == 2 || m == 3;
}

void StoreColour(u32 node, const Colour& c) {
  RenderStateBase* n = guest::View<RenderStateBase>(node);
  n->colour[0] = ColourInteger(c.r);
  n->colour[1] = ColourInteger(c.g);
  n->colour[2] = ColourInteger(c.b);
  n->colour[3] = ColourInteger(c.alpha);
}

s32 ImageCount(u32 layoutData) {
  if (layoutData == 0) return 0;
  const u32 resources = guest::View<Layout2DData>(layoutData)->resources;
  if (resources == 0 || guest::View<SmallHandleObject>(resources)->entries == 0) return 0;
  const s32 count = guest::View<SmallHandleObject>(resources)->count;
  return count > 0 ? count : 0;
}

u32 ImageNode(u32 layoutData, u32 index) {
  // An index from the layout file that names no image shows nothing rather than read past the list.
  if (index >= static_cast<u32>(ImageCount(layoutData))) return 0;
  return Layout2DData::GetImageNode(layoutData, index);
}

}  // namespace game::element
