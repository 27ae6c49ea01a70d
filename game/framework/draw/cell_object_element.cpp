// Kind 8 in cell mode 1 (the slot's values handed to its cell object) and kind 12 (a scissor
// rectangle for what is drawn after the slot).
#include <cmath>

#include "game/framework/draw/composite_cell.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_evaluation.h"
#include "game/framework/draw/element_values.h"
#include "game/framework/slots/scissor_rect.h"
#include "game/framework/slots/startup_input.h"
#include "runtime/base/number.h"

namespace game {

u32 DrawCellObjectElement(u32 table, u32 record, u32 cellIndex) {
  if (cellIndex >= kSharedCells) return 0;
  const u32 object = element::T(table)->cellObjects[cellIndex];
  if (object == 0) return 0;
  const element::Colour c = element::EvaluateColour(table, record, true);
  if (!c.Visible()) return 1;
  const SlotTable* t = element::T(table);
  const SlotRecord* r = element::R(record);
  CompositeCellObject* o = guest::View<CompositeCellObject>(object);
  // The object places its parts itself: no running scale or anchor in the point.
  o->position[0] = r->positionX + (t->drawOffset[0] + r->offset[0]);
  o->position[1] = r->positionY + (t->drawOffset[1] + r->offset[1]);
  o->position[2] = r->positionZ + (t->drawOffset[2] + r->offset[2]);
  o->position[3] = t->drawOffset[3];
  const u32 placement = r->placementMode;
  o->alignment = placement == 1 ? 2u : placement == 4 ? 0u : 1u;
  o->mirrored = element::MirroredHorizontally(table, record) ? 1u : 0u;
  o->scale[0] = r->scaleFactor[0] * t->drawScale[0] * r->scaleX;
  o->scale[1] = r->scaleFactor[1] * t->drawScale[1] * r->scaleY;
  o->size[0] = r->width;
  o->size[1] = r->height;
  const s32 rgb[3] = {ColourInteger(c.r), ColourInteger(c.g), ColourInteger(c.b)};
  for (u32 i = 0; i < 3; ++i) {
    o->globalEntryA[i] = rgb[i];
    o->globalEntryB[i] = rgb[i];
  }
  o->alpha = ColourInteger(c.alpha);
  CompositeCellObject::Draw(object);
  return 1;
}

void DrawScissorElement(u32 table, u32 record) {
  const u32 marker = *ScissorMarkerInstance;
  if (marker == 0) return;
  const SlotTable* t = element::T(table);
  const SlotRecord* r = element::R(record);
  f32 w = r->width, h = r->height;
  if (t->instanceRecord != 0) {
    if (w == 0.0f) w = element::R(t->instanceRecord)->width;
    if (h == 0.0f) h = element::R(t->instanceRecord)->height;
  }
  if (!(w > 0.0f)) w = 1.0f;
  if (!(h > 0.0f)) h = 1.0f;
  f32 x = std::fma(static_cast<f32>(r->positionX), static_cast<f32>(t->drawScale[0]), t->drawOffset[0] + r->offset[0]);
  f32 y = std::fma(static_cast<f32>(r->positionY), static_cast<f32>(t->drawScale[1]), t->drawOffset[1] + r->offset[1]);
  const f32 width = r->scaleFactor[0] * r->scaleX * t->drawScale[0] * w;
  const f32 height = r->scaleFactor[1] * r->scaleY * t->drawScale[1] * h;
  const s32 iw = guest::SaturatingCast<s32>(width);
  const s32 ih = guest::SaturatingCast<s32>(height);
  const f32 a = *ElementAnchorFactor;
  switch (static_cast<u32>(r->placementMode)) {
    case 1:
      x = x - static_cast<f32>(iw);
      break;
    case 4:
      x = std::fma(-a, static_cast<f32>(iw), x);
      y = std::fma(-a, static_cast<f32>(ih), y);
      break;
    default:
      break;
  }
  SetScissorRect(marker, guest::SaturatingCast<s32>(x), guest::SaturatingCast<s32>(y), iw, ih);
}

}  // namespace game
