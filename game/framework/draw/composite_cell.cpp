#include "game/framework/draw/composite_cell.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/framework/draw/element_values.h"
#include "game/render/handle_table.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "game/system/global_table.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

CompositeCellObject* O(u32 object) { return guest::View<CompositeCellObject>(object); }

void CopyGlobalEntry(be<s32>* out) {
  std::memmove(out, guest::HostAddress(GetGlobalTableEntry(0)), 16);
}

// Part shown at grid position k when the frame is mirrored: left and right columns exchanged.

}  // namespace

u32 CompositeCellObject::Construct(u32 object, s32 cellIndex, u32 resourceHandles, s32 resourceCount, u32 cells,
                                   s32 cellCount) {
  CompositeCellObject* o = O(object);
  o->classTable = CompositeCellObjectTable.address();
  CopyGlobalEntry(o->globalEntryA);
  CopyGlobalEntry(o->globalEntryB);
  for (u32 i = 0; i < 3; ++i) {
    o->position[i] = 0.0f;
    o->angles[i] = 0.0f;
  }
  for (auto& part : o->parts) part = 0;
  o->alignment = 0;
  o->mirrored = 0;
  o->size[0] = 0.0f;
  o->size[1] = 0.0f;
  o->scale[0] = 1.0f;
  o->scale[1] = 1.0f;
  o->alpha = 256;
  if (cellIndex >= cellCount || cellIndex < 0 || cells == 0) return object;
  o->cellIndex = cellIndex;
  const u32 cell = cells + static_cast<u32>(cellIndex) * sizeof(CompositeCell);
  for (u32 k = 0; k < kCellParts; ++k) {
    const CompositeCell* c = guest::View<CompositeCell>(cell);
    const f32 width = c->partWidth[k];
    const f32 height = c->partHeight[k];
    const s32 source = c->partSource[k];
    O(object)->partWidth[k] = width;
    O(object)->partHeight[k] = height;
    u32 part = 0;
    if (source == kCellPartPlain) {
      part = guest::CallVirtual<u32>(object, kCreatePlainPart);
      if (part != 0) {
        guest::View<RenderStateBase>(part)->size[0] = width;
        guest::View<RenderStateBase>(part)->size[1] = height;
      }
    } else if (source >= 0 && source < resourceCount && resourceHandles != 0) {
      // Sources outside the handle array (or without one) make no part rather than read past it.
      part = guest::CallVirtual<u32>(object, kCreateResourcePart,
                                     resourceHandles + static_cast<u32>(source) * sizeof(Handle));
    }
    O(object)->parts[k] = part;
  }
  return object;
}

u32 CompositeCellObject::DeletingDestructor(u32 object, u32 flags) {
  O(object)->classTable = CompositeCellObjectTable.address();
  for (u32 k = 0; k < kCellParts; ++k) {
    const u32 part = O(object)->parts[k];
    if (part == 0) continue;
    guest::CallVirtual<void>(part, kNodeSlotDeletingDestructor, 1u);
    O(object)->parts[k] = 0;
  }
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

u32 CompositeCellObject::CreateResourcePart(u32, u32 handle) {
  const u32 node = OperatorNew(sizeof(RenderObjectC));
  return node != 0 ? RenderObjectC::ConstructWithResource(node, handle) : 0;
}

u32 CompositeCellObject::CreatePlainPart(u32) {
  const u32 node = OperatorNew(sizeof(NamedRenderResource));
  return node != 0 ? NamedRenderResource::Construct(node) : 0;
}

void CompositeCellObject::Draw(u32 object) {
  const CompositeCellObject* o = O(object);
  const f32 a = *ElementAnchorFactor;
  const f32 e = *CellEdgeFactor;
  const f32 w = o->scale[0] * o->size[0];
  const f32 h = o->scale[1] * o->size[1];
  // Both middles are measured with part 0's size, mirrored or not.
  f32 midW = std::fma(-e, static_cast<f32>(o->partWidth[0]), w);
  f32 midH = std::fma(-e, static_cast<f32>(o->partHeight[0]), h);
  if (midW < 0.0f) midW = 0.0f;
  if (midH < 0.0f) midH = 0.0f;
  f32 x = o->position[0], y = o->position[1];
  const f32 z = o->position[2];
  switch (static_cast<u32>(o->alignment)) {
    case 1:
      x = std::fma(w, a, x);
      y = std::fma(h, a, y);
      break;
    case 2:
      x = std::fma(-w, a, x);
      y = std::fma(h, a, y);
      break;
    case 3:
      x = std::fma(w, a, x);
      y = std::fma(-h, a, y);
      break;
    case 4:
      x = std::fma(-w, a, x);
      y = std::fma(-h, a, y);
      break;
    default:
      break;
  }
  const bool mirrored = o->mirrored == 1;
  const f32 halfTurn = *ElementHalfTurn;
  const f32 alphaScale = *CellAlphaScale;
  for (u32 k = 0; k < kCellParts; ++k) {
    const u32 p = mirrored ? kMirrorOrder[k] : k;
    const u32 node = O(object)->parts[p];
    if (node == 0) continue;
    const f32 pw = O(object)->partWidth[p];
    const f32 ph = O(object)->partHeight[p];
    const f32 turnY = mirrored ? halfTurn : static_cast<f32>(O(object)->angles[1]);
    RenderStateBase::SetRotation(node, O(object)->angles[0], turnY, O(object)->angles[2]);
    const u32 column = k % 3, row = k / 3;
    const f32 spanW = pw + midW;
    const f32 spanH = ph + midH;
    f32 px = x, py = y, sx = 1.0f, sy = 1.0f;
    if (column == 0) px = std::fma(-spanW, a, x);
    if (column == 2) px = std::fma(spanW, a, x);
    if (column == 1) sx = midW / pw;
    if (row == 0) py = std::fma(-spanH, a, y);
    if (row == 2) py = std::fma(spanH, a, y);
    if (row == 1) sy = midH / ph;
    RenderStateBase* n = guest::View<RenderStateBase>(node);
    n->scale[0] = sx;
    n->scale[1] = sy;
    n->scale[2] = 1.0f;
    InvokeSlot5WithVector3(node, px, py, z);
    const u32 colour = object + (k == 4 ? offsetof(CompositeCellObject, globalEntryB)
                                         : offsetof(CompositeCellObject, globalEntryA));
    guest::CallVirtual<void>(node, kNodeSlotSetColourFromArray, colour);
    const s32 weight = static_cast<s32>(guest::Load32(colour + 12));
    const f32 alpha = static_cast<f32>(weight) * (static_cast<f32>(static_cast<s32>(O(object)->alpha)) * alphaScale);
    guest::View<RenderStateBase>(node)->colour[3] = guest::SaturatingCast<s32>(alpha);
    guest::CallVirtual<void>(node, kNodeSlotDraw);
  }
}

GUEST_FUNCTION_AUTO(CompositeCellObject::DeletingDestructor);
GUEST_FUNCTION_AUTO(CompositeCellObject::CreateResourcePart);
GUEST_FUNCTION_AUTO(CompositeCellObject::CreatePlainPart);

GUEST_CLASS_TABLE(CompositeCellObjectTable,
                  {CompositeCellObject::DeletingDestructor, CompositeCellObject::CreateResourcePart,
                   CompositeCellObject::CreatePlainPart});

}  // namespace game
