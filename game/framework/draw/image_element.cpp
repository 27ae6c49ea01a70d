// Kinds 3 and 4: an image through a node that outlives the call (the slot's own, or the layout
// data's shared image node), set up for the slot, drawn, and given back its size and source
// rectangle.
#include <cmath>
#include <cstddef>

#include "game/entity/display_transform.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_evaluation.h"
#include "game/framework/draw/element_values.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

// Bit of nodeFlags: the source rectangle is measured with the screen transform at identity.
constexpr u32 kMeasureAtIdentity = 4;

// The node's texture rectangle in texels: a RenderStateB keeps its resource handle where the
// multi-texture nodes keep their first texture, so their rectangle rule serves it.
static_assert(offsetof(RenderStateB, source) == offsetof(RenderStateG, textures));
void SetSourceRect(u32 node, s32 left, s32 top, s32 right, s32 bottom) {
  SetNodeTextureRect(node, left, top, right, bottom);
}

}  // namespace

void DrawImageElement(u32 table, u32 record) {
  const element::Colour c = element::EvaluateColour(table, record, false);
  if (!c.Visible()) return;
  const f32 halfTurn = *ElementHalfTurn;
  const f32 hx = element::MirroredHorizontally(table, record) ? halfTurn : 0.0f;
  const f32 hy = element::MirroredVertically(table, record) ? halfTurn : 0.0f;
  u32 node = element::R(record)->imageNode;
  if (node == 0) {
    const u32 type = element::R(record)->typeRecord;
    const u32 data = type != 0 && element::Type(type)->kind == kSlotKindImage
                         ? element::T(table)->layoutData
                         : element::T(SlotTable::GetSourceTable(table))->layoutData;
    node = element::ImageNode(data, element::R(record)->entryIndex);
    if (node == 0) return;
  }
  guest::StackFrame frame;
  RenderStateBase* n = guest::View<RenderStateBase>(node);
  const SlotRecord* r = element::R(record);
  bool rectChanged = false;
  f32 savedRect[4];
  if (element::T(table)->version >= 2) {
    const u32 left = r->sourceRect[0], top = r->sourceRect[1], width = r->sourceRect[2], height = r->sourceRect[3];
    if (left + top + width + height != 0) {
      for (u32 i = 0; i < 4; ++i) savedRect[i] = n->textureRect[i];
      rectChanged = true;
      const bool identity = (r->nodeFlags & kMeasureAtIdentity) != 0;
      const u32 savedTransform = frame.Alloc(32);
      if (identity) SaveAndResetDisplayTransform(savedTransform);
      SetSourceRect(node, static_cast<s32>(left), static_cast<s32>(top), static_cast<s32>(left + width),
                    static_cast<s32>(top + height));
      if (identity && *CurrentScreenTransform != 0) CopyMemory32(*CurrentScreenTransform, savedTransform);
    }
  }
  n = guest::View<RenderStateBase>(node);
  const f32 savedWidth = n->size[0], savedHeight = n->size[1];
  const element::Size s = element::EvaluateSize(table, record);
  if (s.w != 0.0f) n->size[0] = s.w;
  if (s.h != 0.0f) n->size[1] = s.h;
  const f32 sx = element::ScaleX(table, record), sy = element::ScaleY(table, record);
  n->scale[0] = sx;
  n->scale[1] = sy;
  n->scale[2] = 1.0f;
  element::Point p = element::EvaluatePosition(table, record);
  const SlotTable* t = element::T(table);
  const f32 a = *ElementAnchorFactor;
  const f32 anchorW = t->drawAnchor[0] * t->drawScale[0];
  const f32 anchorH = t->drawAnchor[1] * t->drawScale[1];
  const f32 width = n->size[0], height = n->size[1];
  u32 slot = kNodeSlotPlaceTopLeft;
  switch (static_cast<u32>(element::R(record)->placementMode)) {
    case 1:
      p.x = std::fma(anchorW, a, p.x);
      if (hx != 0.0f) p.x = std::fma(-sx, width, p.x);
      p.y = std::fma(-anchorH, a, p.y);
      if (hy != 0.0f) p.y = std::fma(sy, height, p.y);
      slot = kNodeSlotPlaceTopRight;
      break;
    case 4:
      // Centred: a mirrored picture turns about its own centre and needs no move.
      slot = kNodeSlotPlaceCentred;
      break;
    default:
      p.x = std::fma(-anchorW, a, p.x);
      if (hx != 0.0f) p.x = std::fma(sx, width, p.x);
      p.y = std::fma(-anchorH, a, p.y);
      if (hy != 0.0f) p.y = std::fma(sy, height, p.y);
      break;
  }
  const u32 position = frame.Alloc(16);
  guest::StoreF32(position, p.x);
  guest::StoreF32(position + 4, p.y);
  guest::StoreF32(position + 8, p.z);
  guest::StoreF32(position + 12, 1.0f);
  guest::CallVirtual<void>(node, slot, position);
  RenderStateBase::SetRotation(node, hy, hx, element::R(record)->rotation * static_cast<f32>(*ElementAngleFactor));
  element::StoreColour(node, c);
  guest::CallVirtual<void>(node, kNodeSlotDraw);
  n = guest::View<RenderStateBase>(node);
  if (rectChanged) {
    for (u32 i = 0; i < 4; ++i) n->textureRect[i] = savedRect[i];
  }
  n->size[0] = savedWidth;
  n->size[1] = savedHeight;
}

}  // namespace game
