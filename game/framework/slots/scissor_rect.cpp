#include "game/framework/slots/scissor_rect.h"

#include <algorithm>

#include "game/render/render_node.h"
#include "game/render/render_state_block.h"
#include "runtime/base/number.h"

namespace game {

namespace {

// (v + offset) x scale in single precision, each part only while its flag is 1.
s32 MapEdge(s32 value, bool horizontal, s32 bound) {
  f32 v = static_cast<f32>(value);
  if (const u32 record = *CurrentScreenTransform) {
    const ScreenTransform* t = guest::View<ScreenTransform>(record);
    const f32 offset = horizontal ? t->offsetX : t->offsetY;
    const f32 scale = horizontal ? t->scaleX : t->scaleY;
    if (t->offsetFlag == 1) v = v + offset;
    if (t->scaleFlag == 1) v = v * scale;
  }
  return std::clamp(guest::SaturatingCast<s32>(v), 0, bound);
}

}  // namespace

void SetScissorRect(u32, s32 x, s32 y, s32 width, s32 height) {
  // The edges wrap as 32-bit sums; nothing reorders them.
  const s32 right = static_cast<s32>(static_cast<u32>(x) + static_cast<u32>(width));
  const s32 bottom = static_cast<s32>(static_cast<u32>(y) + static_cast<u32>(height));
  const s32 left = MapEdge(x, true, kScissorScreenWidth);
  const s32 mappedRight = MapEdge(right, true, kScissorScreenWidth);
  const s32 top = MapEdge(y, false, kScissorScreenHeight);
  const s32 mappedBottom = MapEdge(bottom, false, kScissorScreenHeight);
  CallRenderContextSlot22(*RenderStateBlockInstance, 1);
  SetRenderRect(*RenderStateBlockInstance, static_cast<u32>(left), static_cast<u32>(top),
                static_cast<u32>(mappedRight), static_cast<u32>(mappedBottom));
}

void DisableScissor(u32) { CallRenderContextSlot22(*RenderStateBlockInstance, 0); }

}  // namespace game
