#include "game/flow/layout_slot_owner.h"

#include "game/framework/draw/element_draw.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, LayoutSlotOwnerInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, FlowLayoutMode, guest::kDataSegment);
GUEST_GLOBAL(be<f32>, FlowLayoutOpacity, guest::kDataSegment);

LayoutSlot GetLayoutSlot(u32 slot) {
  const u32 owner = *LayoutSlotOwnerInstance;
  if (owner == 0 || slot >= kLayoutSlotCount) return {};
  const LayoutSlotOwner* o = guest::View<LayoutSlotOwner>(owner);
  return {o->companions[slot], o->layouts[slot]};
}

u32 IsSlotActive(u32 slot) {
  const LayoutSlot s = GetLayoutSlot(slot);
  return s.layout != 0 && s.companion != 0 ? 1 : 0;
}

void SetFlowLayoutMode(u32 mode) { *FlowLayoutMode = mode; }

void SetFlowLayoutOpacity(f32 opacity) { *FlowLayoutOpacity = opacity; }

void DrawFlowLayout() {
  const LayoutSlot s = GetLayoutSlot(kFlowLayoutSlot);
  if (s.layout == 0 || s.companion == 0) return;
  DrawElementList(s.layout, -1, 1, 0);
}

GUEST_FUNCTION_AUTO(IsSlotActive);

}  // namespace game
