// The slot entries of a save slot: eleven entries, one per catalogue column, each naming an
// inventory item by its id and keeping a copy of it. An entry is seen through one of two views
// (kind 0 the inventory item, kind 1 the copy); SyncSlotEntry keeps the two in step. The plain
// queries (GetSlotEntryId, GetSlotEntryRecord, GetSlotEntryValue16) are in progress_model.h.
// Entry indices outside 0..10 give the empty result and change nothing.
#pragma once

#include "game/save/progress_model.h"
#include "runtime/base/types.h"

namespace game {

// Stores the id, then refreshes the entry's copy from the inventory.
void SetSlotEntryId(u32 slot, u32 index, u32 id);
// The level of the item of that view = value, at most 100; then the other view follows.
void SetSlotEntryValue16(u32 slot, u32 kind, u32 index, u32 value);
// Kind 0: the inventory item into the entry's copy; kind 1: the copy into the inventory item.
// Nothing when the entry names no item or for another kind.
void SyncSlotEntry(u32 slot, u32 kind, u32 index);
// SyncSlotEntry on entries 1..10.
void SyncSlotEntries(u32 slot, u32 kind);
// `value` scaled by the level factor of the entry item's catalogue record (column `index`); 0
// without item or record.
s32 GetSlotEntryScaledValue(u32 slot, u32 kind, u32 index, s32 value);
// Over entries 1..10: the record's scaling of min(level - delta, 100), the difference taken
// unsigned (a level below delta counts as 100); items or records missing add 0.
s32 SumSlotEntryScaledValues(u32 slot, u32 kind, u32 delta);
// The record's capped percentage of `value` in row `row`; 0 without item or record.
s32 GetSlotEntryCellPercentage(u32 slot, u32 kind, u32 index, s32 row, s32 value);

}  // namespace game
