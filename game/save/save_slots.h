// Whole-slot operations of the progress model: deleting a slot with its inventory items, filling
// a slot from a template list of the catalogue, the values a slot derives from its items, the
// slot-reference record of block B, and rebuilding the template block's items from the catalogue.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Removes the items of entries 1..10 from the inventory, moves the current-slot words (the
// body's and the game instance's) off the slot to the first other slot in use (kept when there is
// none) and the game instance's resource id likewise, then clears the slot.
void DeleteSaveSlot(u32 slot);
// Adds an inventory item for each part of the catalogue's template entry `templateKey` (at most
// eleven), names it in the slot entry of its column and recomputes the slot's derived values.
// Nothing without such an entry.
void FillSlotFromTemplateList(u32 slot, u32 templateKey);
// The derived value (+402) and the derived part ids (3..26, 50, 54..56) from the slot's entry
// copies of columns 10, 7 and 6; a step whose catalogue record is missing is skipped.
void RecomputeSlotDerivedValues(u32 slot);
// Block B's slot-reference record back to its defaults when either of its ids is `slotId`.
void ReleaseSlotReference(u32 slotId);
// The template items from the catalogue's template list (nothing without the catalogue).
void RebuildTemplateItems();

// The game flow's two refreshes of slot `index` (0..6): the entries' copies from the inventory,
// then the derived values.
void ReloadSaveSlot(u32 index);
void UpdateSaveSlot(u32 index);

}  // namespace game
