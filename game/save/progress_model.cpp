#include "game/save/progress_model.h"

#include <cstddef>
#include <cstring>

#include "game/entity/tables/id_records.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(SaveDataABlock, SaveDataA, guest::kDataSegment);
GUEST_GLOBAL(SaveDataBBlock, SaveDataB, guest::kDataSegment);
GUEST_GLOBAL(TemplateBlock, SaveTemplateBlock, guest::kDataSegment);

namespace {

// The template record of a fixed roster id, or kTemplateRecordCount for none.
u32 TemplateIndex(u32 id) {
  const u32 index = GetId225TableEntry(id);
  return index < kTemplateRecordCount ? index : kTemplateRecordCount;
}

}  // namespace

u32 GetSaveDataSlot(u32 index) {
  if (index >= kSaveSlotCount) {
    zix::Logger("save").warn("GetSaveDataSlot: slot {} is outside the seven", index);
    return 0;
  }
  return guest::AddressOf(&SaveDataA->slots[index]);
}

u32 GetSaveDataExtra() { return SaveDataB.address(); }

u32 GetSaveDataBody() { return guest::AddressOf(&SaveDataA->body); }

u32 SaveDataBody::GetEntry(u32 body, u32 index) {
  return body + offsetof(SaveDataBody, items) + index * sizeof(ProgressItem);
}

s32 SaveDataBody::FindEntryIndex(u32 body, u32 column, u32 key) {
  const SaveDataBody* b = guest::View<SaveDataBody>(body);
  for (u32 i = 0; i < kProgressItemCount; ++i) {
    if (b->items[i].column == column && b->items[i].key == key) return static_cast<s32>(i);
  }
  return -1;
}

u32 SaveDataBody::FindEntry(u32 body, u32 column, u32 key) {
  // A missing item gives the place of index -1, inside the body's own words.
  const s32 index = FindEntryIndex(body, column, key);
  return body + offsetof(SaveDataBody, items) + static_cast<u32>(index) * sizeof(ProgressItem);
}

u32 IsSaveSlotUsed(u32 index) {
  if (index >= kSaveSlotCount) return 0;
  return SaveDataA->slots[index].inUse != 0 ? 1 : 0;
}

u32 CountUsedSaveSlots() {
  u32 count = 0;
  for (u32 i = 0; i < kSaveSlotCount; ++i) count += IsSaveSlotUsed(i);
  return count;
}

u32 GetSlotEntryId(u32 slot, u32 index) {
  if (index >= kSlotEntryCount) return 0xFFFF;
  return guest::View<SaveSlot>(slot)->entries[index].itemId;
}

u32 GetSlotEntryRecord(u32 slot, u32 kind, u32 index) {
  if (index >= kSlotEntryCount) return 0;
  const SlotEntry& entry = guest::View<SaveSlot>(slot)->entries[index];
  if (kind == 1) return guest::AddressOf(&entry.item);
  if (kind != 0 || entry.itemId >= kProgressItemCount) return 0;
  return SaveDataBody::GetEntry(GetSaveDataBody(), entry.itemId);
}

u32 GetSlotEntryValue16(u32 slot, u32 kind, u32 index) {
  const u32 item = GetSlotEntryRecord(slot, kind, index);
  return item != 0 ? static_cast<u32>(guest::View<ProgressItem>(item)->level) : 0;
}

void InitSlotArray11(u32 entries) {
  SlotEntry* e = guest::View<SlotEntry>(entries);
  for (u32 i = 0; i < kSlotEntryCount; ++i) e[i] = SlotEntry{{0xFFFF}, {{0xFFFF}, {0xFFFF}, {0}, {0}}};
}

void SaveSlot::Clear(u32 slot) {
  std::memset(guest::HostAddress(slot), 0, sizeof(SaveSlot));
  InitSlotArray11(slot + offsetof(SaveSlot, entries));
}

u32 GetIdRecord(u32 id) {
  if (IsIndexBelow7(id) != 0) return GetSaveDataSlot(id);
  const u32 index = TemplateIndex(id);
  if (index == kTemplateRecordCount) return 0;
  return guest::AddressOf(SaveTemplateBlock->firstParts[index]);
}

u32 GetSaveSlotEntries(u32 index) {
  if (index >= kSaveSlotCount) return 0;
  return guest::AddressOf(SaveDataA->slots[index].entries);
}

u32 GetIdRecordLevelEntries(u32 id) {
  if (IsIndexBelow7(static_cast<s32>(id)) != 0) return 0;
  const u32 index = TemplateIndex(id);
  if (index == kTemplateRecordCount) return 0;
  return guest::AddressOf(SaveTemplateBlock->items[index]);
}

u32 GetIdPartBlock(u32 id) {
  if (IsIndexBelow7(id) != 0) return GetSaveDataSlot(id) + offsetof(SaveSlot, partIds);
  const u32 index = TemplateIndex(id);
  if (index == kTemplateRecordCount) return 0;
  return guest::AddressOf(SaveTemplateBlock->partBlocks[index]);
}

void CopyRecord100(u32 destination, u32 source) {
  std::memmove(guest::HostAddress(destination), guest::HostAddress(source), kSavedSubRecordSize);
}

void CopySavedSubRecords(u32 destination, u32 source) {
  for (u32 i = 0; i < kSavedSubRecordCount; ++i) {
    CopyRecord100(destination + i * kSavedSubRecordSize, source + i * kSavedSubRecordSize);
  }
}

}  // namespace game
