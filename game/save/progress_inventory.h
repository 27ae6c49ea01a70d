// The progress body's operations beyond its items' look-ups (SaveDataBody, progress_model.h): the
// five item counters, the 100 flag pairs, and the stat total of an inventory item.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u16 kMaxItemCount = 9999;

// Counter `index`; a zeroed scratch counter (logged) for an index of 5 or more.
u32 GetCounterSlot(u32 body, u32 index);
// Index 0..4 of the counter with that id, or -1.
s32 FindCounterIndex(u32 body, u32 id);
// That counter; a zeroed scratch counter, refreshed on each call, when none has the id.
u32 FindCounterSlot(u32 body, u32 id);
// Adds the count of `item` ({u16 id, u16 count}) to the counter with its id, at most 9,999, or
// stores it in the first free counter. The counter's index; -1 when no counter is free.
s32 AddToCounter(u32 body, u32 item);

// 1 when one of the body's flag pairs is (a, b), or when catalogue record (group a, key b) is
// additional content that is present and ready; else 0.
u32 HasFlagPair(u32 body, u32 a, u32 b);
// Stores the pair ({u16, u16}) in the first free flag pair (either half 0xFFFF) unless it is
// already there. The index of the pair; -1 when it is not there and none is free.
s32 AddFlagPair(u32 body, u32 pair);

// The stat total of inventory item `index`: its catalogue price (field 19) times the base factor
// plus its column's value of its level's grade record, divided by 100. 0 for an index of 1000 or
// more or without the catalogue.
u32 ComputeEntryStatTotal(u32 body, u32 index);
// ComputeEntryStatTotal of the items of the slot's entries 1..10.
u32 SumSlotStatTotals(u32 slot);

// The stat totals' base factor.
extern guest::Constant<be<f32>> EntryStatBaseFactor;

}  // namespace game
