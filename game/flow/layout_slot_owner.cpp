#include "game/flow/layout_slot_owner.h"

#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, LayoutSlotOwnerInstance, guest::kDataSegment);

LayoutSlot GetLayoutSlot(u32 slot) {
  const u32 owner = *LayoutSlotOwnerInstance;
  if (owner == 0 || slot >= kLayoutSlotCount) return {};
  const LayoutSlotOwner* o = guest::View<LayoutSlotOwner>(owner);
  return {o->companions[slot], o->layouts[slot]};
}

}  // namespace game
