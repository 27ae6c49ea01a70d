#include "game/save/progress_inventory.h"

#include <cstddef>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/unlock_state.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/save/progress_model.h"
#include "game/save/save_data_fault.h"
#include "game/save/slot_entries.h"
#include "runtime/base/number.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// The share of an item's price that counts whatever its level: all of it.
GUEST_CONST(be<f32>, EntryStatBaseFactor, guest::kDataSegment, 1.0f);

namespace {

// What a look-up of a missing item or counter answers: callers may read and write it freely.
GUEST_GLOBAL(ProgressItem, MissingProgressItem, guest::kDataSegment);
GUEST_GLOBAL(ItemCounter, MissingItemCounter, guest::kDataSegment);

SaveDataFaultLog g_inventoryEntryIndexFault;
SaveDataFaultLog g_inventoryCounterIndexFault;

SaveDataBody& ProgressBodyAt(u32 body) { return *guest::View<SaveDataBody>(body); }

u32 FreshMissingItem() {
  *MissingProgressItem = ProgressItem{};
  return MissingProgressItem.address();
}

u32 FreshMissingCounter() {
  *MissingItemCounter = ItemCounter{};
  return MissingItemCounter.address();
}

bool IsFlagPairFree(const FlagPair& pair) {
  return pair.first == kEmptyProgressField || pair.second == kEmptyProgressField;
}

// Byte offset, in a grade record, of the float that an item of `column` (1..10) adds.
u32 GradeRecordOffset(u32 column) {
  static constexpr u32 kOffsets[] = {0, 32, 64, 16, 48, 48, 56, 56, 68, 72, 76};
  return kOffsets[column];
}

}  // namespace

u32 SaveDataBody::GetEntry(u32 body, u32 index) {
  if (index >= kProgressItemCount) {
    g_inventoryEntryIndexFault.Warn("Save data: item {} is outside the inventory", index);
    return FreshMissingItem();
  }
  return body + offsetof(SaveDataBody, items) + index * sizeof(ProgressItem);
}

s32 SaveDataBody::AddEntry(u32 body, u32 item) {
  SaveDataBody& b = ProgressBodyAt(body);
  for (u32 i = 0; i < kProgressItemCount; ++i) {
    if (IsProgressItemUsed(b.items[i])) continue;
    b.items[i] = *guest::View<ProgressItem>(item);
    return static_cast<s32>(i);
  }
  return -1;
}

s32 SaveDataBody::FindEntryIndex(u32 body, u32 column, u32 key) {
  const SaveDataBody& b = ProgressBodyAt(body);
  for (u32 i = 0; i < kProgressItemCount; ++i) {
    if (b.items[i].column == column && b.items[i].key == key) return static_cast<s32>(i);
  }
  return -1;
}

u32 SaveDataBody::FindEntry(u32 body, u32 column, u32 key) {
  const s32 index = FindEntryIndex(body, column, key);
  return index < 0 ? FreshMissingItem() : GetEntry(body, static_cast<u32>(index));
}

u32 SaveDataBody::CountUsedEntries(u32 body) {
  u32 count = 0;
  for (const ProgressItem& item : ProgressBodyAt(body).items) count += IsProgressItemUsed(item) ? 1 : 0;
  return count;
}

u32 SaveDataBody::CountIdPair(u32 body, u32 column, u32 key) {
  u32 count = 0;
  for (const ProgressItem& item : ProgressBodyAt(body).items) {
    if (IsProgressItemUsed(item) && item.column == column && item.key == key) ++count;
  }
  return count;
}

u32 SaveDataBody::RemoveEntry(u32 body, u32 index) {
  if (index >= kProgressItemCount) return 0;
  SaveDataBody& b = ProgressBodyAt(body);
  ProgressItem::Init(GetEntry(body, index));
  for (u32 k = index + 1; k < kProgressItemCount; ++k) {
    b.items[k - 1] = b.items[k];
    const ProgressItem& moved = b.items[k - 1];
    if (!IsProgressItemUsed(moved) || moved.column >= kSlotEntryCount) continue;
    // Slot entries name items by index: those that named the moved item follow it.
    const u32 column = moved.column;
    for (u32 s = 0; s < kSaveSlotCount; ++s) {
      const u32 slot = GetSaveDataSlot(s);
      if (GetSlotEntryId(slot, column) != k) continue;
      guest::View<SaveSlot>(slot)->entries[column].itemId = static_cast<u16>(k - 1);
      SyncSlotEntry(slot, 0, column);
    }
  }
  ProgressItem::Init(GetEntry(body, kProgressItemCount - 1));
  return 1;
}

u32 GetCounterSlot(u32 body, u32 index) {
  if (index >= kItemCounterCount) {
    g_inventoryCounterIndexFault.Warn("Save data: item counter {} is outside the five", index);
    return FreshMissingCounter();
  }
  return body + offsetof(SaveDataBody, counters) + index * sizeof(ItemCounter);
}

s32 FindCounterIndex(u32 body, u32 id) {
  const SaveDataBody& b = ProgressBodyAt(body);
  for (u32 i = 0; i < kItemCounterCount; ++i) {
    if (b.counters[i].id == id) return static_cast<s32>(i);
  }
  return -1;
}

u32 FindCounterSlot(u32 body, u32 id) {
  const s32 index = FindCounterIndex(body, id);
  return index < 0 ? FreshMissingCounter() : GetCounterSlot(body, static_cast<u32>(index));
}

s32 AddToCounter(u32 body, u32 item) {
  SaveDataBody& b = ProgressBodyAt(body);
  const ItemCounter& add = *guest::View<ItemCounter>(item);
  for (u32 i = 0; i < kItemCounterCount; ++i) {
    ItemCounter& counter = b.counters[i];
    if (counter.id == kEmptyProgressField || counter.id != add.id) continue;
    const u32 sum = static_cast<u32>(counter.count) + add.count;
    counter.count = static_cast<u16>(sum > kMaxItemCount ? kMaxItemCount : sum);
    return static_cast<s32>(i);
  }
  for (u32 i = 0; i < kItemCounterCount; ++i) {
    if (b.counters[i].id != kEmptyProgressField) continue;
    b.counters[i] = add;
    return static_cast<s32>(i);
  }
  return -1;
}

u32 HasFlagPair(u32 body, u32 a, u32 b) {
  for (const FlagPair& pair : ProgressBodyAt(body).pairs) {
    if (pair.first == a && pair.second == b) return 1;
  }
  return IsCatalogueRecordContentReady(a, b) != 0 ? 1 : 0;
}

s32 AddFlagPair(u32 body, u32 pair) {
  SaveDataBody& b = ProgressBodyAt(body);
  const FlagPair& add = *guest::View<FlagPair>(pair);
  for (u32 i = 0; i < kFlagPairCount; ++i) {
    if (b.pairs[i].first == add.first && b.pairs[i].second == add.second) return static_cast<s32>(i);
  }
  for (u32 i = 0; i < kFlagPairCount; ++i) {
    if (!IsFlagPairFree(b.pairs[i])) continue;
    b.pairs[i] = add;
    return static_cast<s32>(i);
  }
  return -1;
}

u32 PairSet::Contains(u32 set, u32 a, u32 b) {
  for (const FlagPair& pair : guest::View<PairSet>(set)->pairs) {
    if (pair.first == a && pair.second == b) return 1;
  }
  return 0;
}

void PairSet::Add(u32 set, u32 a, u32 b) {
  for (FlagPair& pair : guest::View<PairSet>(set)->pairs) {
    if (pair.first == a && pair.second == b) return;
    if (pair.first != kEmptyProgressField || pair.second != kEmptyProgressField) continue;
    pair.first = static_cast<u16>(a);
    pair.second = static_cast<u16>(b);
    guest::StackFrame frame;
    const u32 item = frame.Alloc(sizeof(ProgressItem));
    *guest::View<ProgressItem>(item) = ProgressItem{{static_cast<u16>(a)}, {static_cast<u16>(b)}, {0}, {0}};
    SaveDataBody::AddEntry(GetSaveDataBody(), item);
    return;
  }
}

u32 ComputeEntryStatTotal(u32 body, u32 index) {
  const u32 tables = *TuningTablesInstance;
  if (index >= kProgressItemCount || tables == 0) return 0;
  const ProgressItem item = ProgressBodyAt(body).items[index];
  f32 factor = *EntryStatBaseFactor;
  const u32 column = item.column;
  if (column >= 1 && column <= 10) {
    const u32 grade = FindEntryAtOrAbove80(tables, static_cast<s32>(static_cast<u32>(item.level)));
    if (grade != 0) factor = factor + guest::View<be<f32>>(grade + GradeRecordOffset(column))->get();
  }
  const u32 price = static_cast<u32>(
      GetRowColumnEntryField(GetTuningRowColumnTable(), 0, static_cast<s32>(column), item.key, 19));
  const f32 product = static_cast<f32>(price) * factor;
  const u64 total = static_cast<u64>(guest::SaturatingCast<s64>(product));
  return static_cast<u32>(total) / 100;
}

u32 SumSlotStatTotals(u32 slot) {
  const u32 body = GetSaveDataBody();
  u32 sum = 0;
  for (u32 i = 1; i < kSlotEntryCount; ++i) sum += ComputeEntryStatTotal(body, GetSlotEntryId(slot, i));
  return sum;
}

GUEST_FUNCTION(0x82117988, SaveDataBody::AddEntry);
GUEST_FUNCTION(0x82117E58, AddFlagPair);
GUEST_FUNCTION(0x82117BA8, ComputeEntryStatTotal);
GUEST_FUNCTION(0x82117DD8, HasFlagPair);
GUEST_FUNCTION(0x821179F8, SaveDataBody::CountUsedEntries);
GUEST_FUNCTION(0x82117AA8, SaveDataBody::CountIdPair);
GUEST_FUNCTION(0x821186A0, SaveDataBody::RemoveEntry);

}  // namespace game
