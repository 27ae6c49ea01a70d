// Kinds 7 and 8 (cell mode 0): a frame in nine parts drawn through the layout data's shared image
// node, each part's picture the entry of a slot record the cell names.
#include <cmath>

#include "game/framework/draw/composite_cell.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_evaluation.h"
#include "game/framework/draw/element_values.h"
#include "game/render/render_node.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

f32 Row(u32 row, u32 k) { return guest::LoadF32(row + 4 * k); }

// `partsTable` holds the part slot records and the layout data whose images they name.
void DrawNinePartFrame(u32 table, u32 record, u32 partSource, u32 partWidth, u32 partHeight, u32 partsTable) {
  const element::Colour c = element::EvaluateColour(table, record, true);
  if (!c.Visible()) return;
  const bool mirrored = element::MirroredHorizontally(table, record);
  const f32 turnY = mirrored ? static_cast<f32>(*ElementHalfTurn) : 0.0f;
  const SlotRecord* r = element::R(record);
  const f32 width = r->width, height = r->height;
  f32 midW = width - (Row(partWidth, 0) + Row(partWidth, 2));
  f32 midH = height - (Row(partHeight, 0) + Row(partHeight, 6));
  if (midW < 0.0f) midW = 0.0f;
  if (midH < 0.0f) midH = 0.0f;
  const SlotTable* t = element::T(table);
  const f32 bx = r->positionX + (t->drawOffset[0] + r->offset[0]);
  const f32 by = r->positionY + (t->drawOffset[1] + r->offset[1]);
  const f32 z = r->positionZ + (t->drawOffset[2] + r->offset[2]);
  const f32 w = t->drawOffset[3];
  const f32 a = *ElementAnchorFactor;
  const f32 scaleX = t->drawScale[0], scaleY = t->drawScale[1];
  const f32 anchorW = t->drawAnchor[0] * scaleX;
  const f32 anchorH = t->drawAnchor[1] * scaleY;
  f32 turn = r->rotation;
  if (t->instanceRecord != 0) turn = turn + element::R(t->instanceRecord)->rotation;
  const f32 turnZ = turn * static_cast<f32>(*ElementAngleFactor);
  const u32 placement = r->placementMode;
  const f32 columnX[3] = {0.0f, Row(partWidth, 0), Row(partWidth, 0) + midW};
  const f32 rowY[3] = {0.0f, Row(partHeight, 0), Row(partHeight, 0) + midH};
  const u32 records = element::T(partsTable)->base.records;
  const s32 recordCount = element::T(partsTable)->recordCount;
  const u32 data = element::T(partsTable)->layoutData;
  guest::StackFrame frame;
  const u32 position = frame.Alloc(16);
  for (u32 k = 0; k < kCellParts; ++k) {
    const u32 column = k % 3, row = k / 3;
    if ((k == 1 || k == 7) && midW == 0.0f) continue;
    if ((k == 3 || k == 5) && midH == 0.0f) continue;
    const f32 pw = column == 1 ? midW : Row(partWidth, k);
    const f32 ph = row == 1 ? midH : Row(partHeight, k);
    // A part that names no slot record, or a record whose entry names no image, is skipped.
    const s32 source = static_cast<s32>(guest::Load32(partSource + 4 * (mirrored ? kMirrorOrder[k] : k)));
    if (records == 0 || source < 0 || source >= recordCount) continue;
    const u32 node =
        element::ImageNode(data, element::R(records + static_cast<u32>(source) * sizeof(SlotRecord))->entryIndex);
    if (node == 0) continue;
    RenderStateBase* n = guest::View<RenderStateBase>(node);
    n->size[0] = pw;
    n->size[1] = ph;
    const f32 x = std::fma(a, pw, bx + columnX[column]);
    const f32 y = std::fma(a, ph, by + rowY[row]);
    f32 px, py;
    switch (placement) {
      case 1:
        px = (x - anchorW - width) * scaleX;
        py = std::fma(-a, height, std::fma(-a, anchorH, y)) * scaleY;
        break;
      case 4:
        px = std::fma(-a, width, std::fma(-a, anchorW, x)) * scaleX;
        py = std::fma(-a, height, std::fma(-a, anchorH, y)) * scaleY;
        break;
      default:
        px = x * scaleX;
        py = y * scaleY;
        break;
    }
    guest::StoreF32(position, px);
    guest::StoreF32(position + 4, py);
    guest::StoreF32(position + 8, z);
    guest::StoreF32(position + 12, w);
    guest::CallVirtual<void>(node, kNodeSlotPlaceCentred, position);
    n = guest::View<RenderStateBase>(node);
    n->scale[0] = 1.0f;
    n->scale[1] = 1.0f;
    n->scale[2] = 1.0f;
    RenderStateBase::SetRotation(node, 0.0f, turnY, turnZ);
    element::StoreColour(node, c);
    guest::CallVirtual<void>(node, kNodeSlotDraw);
  }
}

}  // namespace

void DrawOwnCellElement(u32 table, u32 record, u32 partSource, u32 partWidth, u32 partHeight) {
  DrawNinePartFrame(table, record, partSource, partWidth, partHeight, table);
}

void DrawCellElement(u32 table, u32 record, u32 partSource, u32 partWidth, u32 partHeight) {
  DrawNinePartFrame(table, record, partSource, partWidth, partHeight, SlotTable::GetSourceTable(table));
}

}  // namespace game
