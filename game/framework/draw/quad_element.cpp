// Kind 2: one plain quad through a render node that lives for the call.
#include <cmath>

#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_evaluation.h"
#include "game/framework/draw/element_values.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

void DrawQuadElement(u32 table, u32 record) {
  guest::StackFrame frame;
  const u32 node = NamedRenderResource::Construct(frame.Alloc(sizeof(NamedRenderResource)));
  const element::Colour c = element::EvaluateColour(table, record, false);
  if (c.Visible()) {
    const element::Size s = element::EvaluateSize(table, record);
    RenderStateBase* n = guest::View<RenderStateBase>(node);
    // One side of 0.0 keeps the node's own size in both.
    if (s.w != 0.0f && s.h != 0.0f) {
      n->size[0] = s.w;
      n->size[1] = s.h;
    }
    element::Point p = element::EvaluatePosition(table, record);
    n->scale[0] = element::ScaleX(table, record);
    n->scale[1] = element::ScaleY(table, record);
    n->scale[2] = 1.0f;
    element::ApplyAnchor(table, record, p);
    const u32 position = frame.Alloc(16);
    guest::StoreF32(position, p.x);
    guest::StoreF32(position + 4, p.y);
    guest::StoreF32(position + 8, p.z);
    guest::StoreF32(position + 12, 1.0f);
    // Size and scale first: the box follows them; the rotation then rebuilds the matrix from the
    // position.
    RenderItemBase::SetPosition(node, position);
    RenderStateBase::SetRotation(node, 0.0f, 0.0f,
                                 element::R(record)->rotation * static_cast<f32>(*ElementAngleFactor));
    element::StoreColour(node, c);
    DrawRenderItem(node);
  }
  RenderStateA::Destruct(node);
}

}  // namespace game
