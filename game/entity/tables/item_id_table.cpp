#include "game/entity/tables/item_id_table.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/byte_key_table.h"
#include "game/entity/tables/content_query.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tables/table_block.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, ItemIdTable, guest::kDataSegment);

namespace {

constexpr u32 kFirstContentKind1Item = 1000;
constexpr u32 kFirstContentKind3Item = 1030;
constexpr u32 kLastContentItem = 1039;
constexpr u32 kContentKind1IdBase = 950;
constexpr u32 kContentKind3IdBase = 1020;
constexpr u32 kItemBlockCountOffset = 4;
constexpr u32 kItemBlockHeaderSize = 8;
constexpr u8 kObtained = 0x01;

IdTable* ItemTable() {
  const u32 table = *ItemIdTable;
  return table != 0 ? guest::View<IdTable>(table) : nullptr;
}

// The entry of `id`, or 0 when the table holds none that far.
const ItemIdEntry* ItemEntryOf(u32 id) {
  const u32 address = *ItemIdTable;
  if (address == 0) return nullptr;
  const IdTable& table = *guest::View<IdTable>(address);
  const u32 entries = table.entries;
  const s32 count = table.entryCount;
  if (entries == 0 || count <= 0 || id >= static_cast<u32>(count)) return nullptr;
  return guest::View<ItemIdEntry>(entries + id * sizeof(ItemIdEntry));
}

bool ItemExists(u32 id) {
  const ItemIdEntry* entry = ItemEntryOf(id);
  return entry != nullptr && entry->present != 0;
}

bool HasSavedFlags(u32 id) { return id < kSavedItemFlagCount; }

void NoteSaveNeeded() { SaveDataB->saveNeeded = 1; }

// The table, made in the current heap when there is none; nullptr when there is no room.
IdTable* TableToLoad(const char* what) {
  if (*ItemIdTable == 0) CreateIdTable();
  if (*ItemIdTable == 0) zix::EntityLog().warn("{}: no room for the item-id table", what);
  return ItemTable();
}

// Makes `array` hold `count` records of `recordSize` bytes: kept when the last load's records
// were at least as many, else allocated afresh. False (array 0) when there is no room.
bool ReserveItemArray(be<u32>& array, s32 lastCount, u32 count, u32 recordSize) {
  if (array != 0 && lastCount >= 0 && count <= static_cast<u32>(lastCount)) return true;
  FreeHeapBlock(array, kHeapBlockArray);
  array = 0;
  if (count == 0) return true;
  array = OperatorNewArray(count * recordSize);
  return array != 0;
}

}  // namespace

u32 IdTable::IsReady(u32 table) {
  return table != 0 && (guest::View<IdTable>(table)->flags & 1) != 0 ? 1 : 0;
}

void IdTable::SetFlags(u32 table, u32 value) {
  if (table != 0) guest::View<IdTable>(table)->flags = value;
}

void CreateIdTable() {
  const u32 table = OperatorNew(sizeof(IdTable));
  if (table != 0) std::memset(guest::HostAddress(table), 0, sizeof(IdTable));
  *ItemIdTable = table;
}

void LoadItemIdEntries(u32 block, u32 size) {
  const s32 count =
      ReadRecordBlockCount(block, size, kItemBlockCountOffset, kItemBlockHeaderSize, sizeof(ItemIdEntry), "Item-id entries");
  if (count < 0) return;
  ThreadHeapScope heap(kRecordTableHeap);
  IdTable* table = TableToLoad("Item-id entries");
  if (table == nullptr) return;
  const s32 lastCount = table->entryCount;
  table->entryCount = count;
  if (!ReserveItemArray(table->entries, lastCount, static_cast<u32>(count), sizeof(ItemIdEntry))) {
    zix::EntityLog().warn("Item-id entries: no room for {} entries; the table holds none", count);
    table->entryCount = 0;
    return;
  }
  for (u32 i = 0; i < static_cast<u32>(count); ++i) {
    const u32 source = block + kItemBlockHeaderSize + i * sizeof(ItemIdEntry);
    ItemIdEntry* entry = guest::View<ItemIdEntry>(table->entries + i * sizeof(ItemIdEntry));
    entry->present = guest::Load8(source);
    entry->defaultFlags = guest::Load8(source + 1);
    entry->noticeTextId = ReadBlockLE16(source + 2);
  }
}

void LoadItemLinks(u32 block, u32 size) {
  const s32 count =
      ReadRecordBlockCount(block, size, kItemBlockCountOffset, kItemBlockHeaderSize, sizeof(ItemLinkRecord), "Item links");
  if (count < 0) return;
  ThreadHeapScope heap(kRecordTableHeap);
  IdTable* table = TableToLoad("Item links");
  if (table == nullptr) return;
  const s32 lastCount = table->linkCount;
  table->linkCount = count;
  if (!ReserveItemArray(table->links, lastCount, static_cast<u32>(count), sizeof(ItemLinkRecord))) {
    zix::EntityLog().warn("Item links: no room for {} link records; the table holds none", count);
    table->linkCount = 0;
    return;
  }
  for (u32 i = 0; i < static_cast<u32>(count); ++i) {
    const u32 source = block + kItemBlockHeaderSize + i * sizeof(ItemLinkRecord);
    ItemLinkRecord* link = guest::View<ItemLinkRecord>(table->links + i * sizeof(ItemLinkRecord));
    link->itemId = ReadBlockLE16(source);
    for (u32 k = 0; k < kItemLinkCount; ++k) link->linked[k] = ReadBlockLE16(source + 2 + 2 * k);
  }
}

u32 IsItemIdAvailable(u32 id, u32 mask) {
  const ItemIdEntry* entry = ItemEntryOf(id);
  if (entry == nullptr || entry->present == 0) return 0;
  const u32 service = *ContentServiceInstance;
  if (id >= kFirstContentKind1Item && id < kFirstContentKind3Item) {
    return service != 0 ? ContentService::IsKind1RecordReady(service, id - kContentKind1IdBase) : 0;
  }
  if ((entry->defaultFlags & kItemIdAvailableFromStart) != 0) return 1;
  if (service != 0 && ContentService::IsKind5RecordPresent(service, id) != 0 &&
      ContentService::IsKind5RecordReady(service, id) != 0) {
    return 1;
  }
  if (id >= kFirstContentKind3Item && id <= kLastContentItem) {
    return service != 0 ? ContentService::IsKind3RecordReady(service, id - kContentKind3IdBase) : 0;
  }
  if (!HasSavedFlags(id)) return 0;
  return (SaveDataB->itemFlags[id] & mask) != 0 ? 1 : 0;
}

void MarkItemIdObtained(u32 id, u32 bits) {
  if (!HasSavedFlags(id) || !ItemExists(id) || IsItemIdAvailable(id, bits) != 0) return;
  SaveDataB->itemFlags[id] = static_cast<u8>(SaveDataB->itemFlags[id] | bits);
  PropagateItemLinks(id);
  NoteSaveNeeded();
}

void PropagateItemLinks(u32 id) {
  const IdTable* table = ItemTable();
  if (table == nullptr || table->links == 0 || table->linkCount <= 0) return;
  const u32 links = table->links;
  const u32 count = static_cast<u32>(static_cast<s32>(table->linkCount));
  for (u32 i = 0; i < count; ++i) {
    const ItemLinkRecord* record = guest::View<ItemLinkRecord>(links + i * sizeof(ItemLinkRecord));
    if (record->itemId != id) continue;
    for (u32 k = 0; k < kItemLinkCount && record->linked[k] != kItemLinkEnd; ++k) {
      const u32 linked = record->linked[k];
      // Marked before its own links are followed, so every chain ends, loops included.
      if (!HasSavedFlags(linked) || !ItemExists(linked) || IsItemIdAvailable(linked, kObtained) != 0) continue;
      SaveDataB->itemFlags[linked] = static_cast<u8>(SaveDataB->itemFlags[linked] | kObtained);
      PropagateItemLinks(linked);
      NoteSaveNeeded();
    }
    return;
  }
}

void ResetSavedItemFlags() {
  if (ItemTable() == nullptr) return;
  for (u32 id = 0; id < kSavedItemFlagCount; ++id) {
    const ItemIdEntry* entry = ItemEntryOf(id);
    if (entry == nullptr || entry->present == 0) continue;
    SaveDataB->itemFlags[id] = entry->defaultFlags;
    NoteSaveNeeded();
  }
  NoteSaveNeeded();
}

u32 IsIdRecordUnlocked(u32 recordId) {
  constexpr u32 kRecordOfItem1 = 101;
  constexpr u32 kRecordOfItem0 = 103;
  constexpr u32 kItemOfFlag417 = 72;
  if (IsIdRecordContentGated(recordId) != 0) return AskContentService(ContentService::IsKind1RecordReady, recordId);
  u32 unlocked = 1;
  if (recordId == kRecordOfItem1) unlocked = IsItemIdAvailable(1, kObtained);
  if (recordId == kRecordOfItem0) unlocked = IsItemIdAvailable(0, kObtained);
  if (IsIdRecordFlag417Set(recordId) != 0) return IsItemIdAvailable(kItemOfFlag417, kObtained);
  return unlocked;
}

u32 IsByteKeyRecordUnlocked(u32 key) {
  constexpr u32 kItemOfKey10 = 73;
  constexpr u32 kKeyOfItem15 = 2;
  constexpr u32 kItemOfKey2 = 15;
  if (key == kUngatedByteKey && IsItemIdAvailable(kItemOfKey10, kObtained) != 0) return 1;
  if (GetByteKeyRecordContentFlag(key) != 0) return AskContentService(ContentService::IsKind3RecordReady, key);
  if (key == kKeyOfItem15) return IsItemIdAvailable(kItemOfKey2, kObtained);
  return 1;
}

// Reached through the tuning loader's callback table.
GUEST_FUNCTION_AUTO(LoadItemIdEntries);
GUEST_FUNCTION_AUTO(LoadItemLinks);

}  // namespace game
