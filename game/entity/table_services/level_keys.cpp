#include "game/entity/table_services/ten_level_table.h"

#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/tables/id_records.h"
#include "game/save/progress_model.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 CollectTenRecordValues(u32, u32 keys, u32 object) {
  be<u32>* key = guest::View<be<u32>>(keys);
  for (u32 c = 1; c <= kLevelColumnCount; ++c) {
    const u32 record = FindSlotRecordById(object, c);
    // A slot record the object does not hold leaves the caller's key as it was.
    if (record != 0) key[c] = guest::Load16(record);
  }
  return 1;
}

u32 CollectSlotEntryValues(u32 slot, u32 keys) {
  be<u32>* key = guest::View<be<u32>>(keys);
  for (u32 c = 1; c <= kLevelColumnCount; ++c) {
    if (const u32 item = GetSlotEntryRecord(slot, 1, c)) key[c] = static_cast<u32>(guest::View<ProgressItem>(item)->key);
  }
  return 1;
}

namespace {

// Stores the key of a level entry {column, key, ...} unless it names no column of the table.
void StoreLevelKey(be<u32>* key, const ProgressItem& item) {
  const u32 column = item.column;
  const u32 value = item.key;
  if (column == kEmptyProgressField || value == kEmptyProgressField || column > kLevelColumnCount) return;
  key[column] = value;
}

}  // namespace

u32 CollectRecordLevelIds(u32, u32 keys, u32 recordId) {
  be<u32>* key = guest::View<be<u32>>(keys);
  if (IsIndexBelow7(static_cast<s32>(recordId)) != 0) {
    const SlotEntry* entries = guest::View<SlotEntry>(GetSlotEntries(recordId));
    const SaveDataBody* body = guest::View<SaveDataBody>(GetSaveDataBody());
    for (u32 i = 0; i < kSlotEntryCount; ++i) {
      // An index the progress body does not hold names no item.
      const u32 index = entries[i].itemId;
      if (index < kProgressItemCount) StoreLevelKey(key, body->items[index]);
    }
    return 1;
  }
  if (const u32 list = GetTemplateItems(recordId)) {
    const ProgressItem* items = guest::View<ProgressItem>(list);
    for (u32 i = 0; i < kSlotEntryCount; ++i) StoreLevelKey(key, items[i]);
  }
  return 1;
}

}  // namespace game
