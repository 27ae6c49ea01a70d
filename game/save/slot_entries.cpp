#include "game/save/slot_entries.h"

#include <cstddef>

#include "game/entity/table_services/level_factor.h"
#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kMaxItemLevel = 100;

SlotEntry& SlotEntryAt(u32 slot, u32 index) { return guest::View<SaveSlot>(slot)->entries[index]; }

// The catalogue record of the item at `item` in column `column`; 0 without one.
u32 EntryCatalogueRecord(u32 column, u32 item) {
  if (item == 0) return 0;
  return GetRowColumnEntry(GetTuningRowColumnTable(), 0, static_cast<s32>(column), guest::View<ProgressItem>(item)->key);
}

}  // namespace

u32 GetSlotEntryId(u32 slot, u32 index) {
  if (index >= kSlotEntryCount) return kEmptyProgressField;
  return SlotEntryAt(slot, index).itemId;
}

u32 GetSlotEntryRecord(u32 slot, u32 kind, u32 index) {
  if (index >= kSlotEntryCount) return 0;
  const SlotEntry& entry = SlotEntryAt(slot, index);
  if (kind == 1) return guest::AddressOf(&entry.item);
  if (kind != 0 || entry.itemId >= kProgressItemCount) return 0;
  return SaveDataBody::GetEntry(GetSaveDataBody(), entry.itemId);
}

u32 GetSlotEntryValue16(u32 slot, u32 kind, u32 index) {
  const u32 item = GetSlotEntryRecord(slot, kind, index);
  return item != 0 ? static_cast<u32>(guest::View<ProgressItem>(item)->level) : 0;
}

void SetSlotEntryId(u32 slot, u32 index, u32 id) {
  if (index >= kSlotEntryCount) return;
  SlotEntryAt(slot, index).itemId = static_cast<u16>(id);
  SyncSlotEntry(slot, 0, index);
}

void SetSlotEntryValue16(u32 slot, u32 kind, u32 index, u32 value) {
  const u32 item = GetSlotEntryRecord(slot, kind, index);
  if (item == 0) return;
  guest::View<ProgressItem>(item)->level = static_cast<u16>(value > kMaxItemLevel ? kMaxItemLevel : value);
  SyncSlotEntry(slot, kind, index);
}

void SyncSlotEntry(u32 slot, u32 kind, u32 index) {
  if (kind > 1) return;
  const u32 inventory = GetSlotEntryRecord(slot, 0, index);
  const u32 copy = GetSlotEntryRecord(slot, 1, index);
  if (inventory == 0 || copy == 0) return;
  if (kind == 0) {
    *guest::View<ProgressItem>(copy) = *guest::View<ProgressItem>(inventory);
  } else {
    *guest::View<ProgressItem>(inventory) = *guest::View<ProgressItem>(copy);
  }
}

void SyncSlotEntries(u32 slot, u32 kind) {
  for (u32 i = 1; i < kSlotEntryCount; ++i) SyncSlotEntry(slot, kind, i);
}

s32 GetSlotEntryScaledValue(u32 slot, u32 kind, u32 index, s32 value) {
  const u32 record = EntryCatalogueRecord(index, GetSlotEntryRecord(slot, kind, index));
  return record != 0 ? ScaleByLevelFactorRounded(record, value) : 0;
}

s32 SumSlotEntryScaledValues(u32 slot, u32 kind, u32 delta) {
  u32 sum = 0;
  for (u32 i = 1; i < kSlotEntryCount; ++i) {
    const u32 item = GetSlotEntryRecord(slot, kind, i);
    const u32 record = EntryCatalogueRecord(i, item);
    if (record == 0) continue;
    const u32 left = static_cast<u32>(guest::View<ProgressItem>(item)->level) - delta;
    sum += static_cast<u32>(ScaleByLevelFactorRounded(record, static_cast<s32>(left > kMaxItemLevel ? kMaxItemLevel : left)));
  }
  return static_cast<s32>(sum);
}

s32 GetSlotEntryCellPercentage(u32 slot, u32 kind, u32 index, s32 row, s32 value) {
  const u32 record = EntryCatalogueRecord(index, GetSlotEntryRecord(slot, kind, index));
  return record != 0 ? GetCappedFactorPercent(record, row, value) : 0;
}

GUEST_FUNCTION(0x82118400, SetSlotEntryId);

}  // namespace game
