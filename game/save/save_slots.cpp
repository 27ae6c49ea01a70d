#include "game/save/save_slots.h"

#include <cstddef>

#include "game/app/game_instance.h"
#include "game/core/record_table116.h"
#include "game/entity/assembler/extra_settings_record.h"
#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/id_list_set.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tables/value_profile_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/save/progress_model.h"
#include "game/save/save_data_fault.h"
#include "game/save/slot_entries.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// The catalogue's template list.
constexpr u32 kTemplateListGroup = 0;
constexpr u32 kTemplateListSub = 0;
// A template has at most one part per slot entry.
constexpr u32 kMaxTemplateParts = kSlotEntryCount;
constexpr u32 kDerivedValueField = 21;
constexpr u32 kDerivedValueColumn = 10;
constexpr u32 kEvenProfileColumn = 7;
constexpr u32 kOddProfileColumn = 6;
constexpr u32 kFirstDerivedPart = 3;
constexpr u32 kLastDerivedPart = 26;
constexpr u32 kLinkSourcePart = 54;
// The part ids that a linked 116-byte record's key fills, with the group searched for each.
struct LinkedPart {
  u32 part;
  u16 group;
};
constexpr LinkedPart kLinkedParts[] = {{55, 4}, {56, 6}, {50, 7}};

SaveDataFaultLog g_slotsCurrentSlotFault;
SaveDataFaultLog g_slotsTemplateMapFault;
SaveDataFaultLog g_slotsTemplatePartCountFault;
SaveDataFaultLog g_slotsTemplateColumnFault;

SaveSlot& SaveSlotAt(u32 slot) { return *guest::View<SaveSlot>(slot); }

// The first slot other than `deleted` that is in use; `current` when there is none.
u32 OtherUsedSlot(u32 deleted, u32 current) {
  for (u32 k = 0; k < kSaveSlotCount; ++k) {
    if (k != deleted && IsSaveSlotUsed(k) != 0) return k;
  }
  return current;
}

// The parts of a template-list entry that are used: at most one per slot entry.
u32 TemplatePartCount(const IdListEntry& entry) {
  if (entry.items == 0) return 0;
  if (entry.itemCount > kMaxTemplateParts) {
    g_slotsTemplatePartCountFault.Warn("Catalogue: template {} lists {} parts; the first {} are used",
                                  static_cast<s32>(entry.id), entry.itemCount, kMaxTemplateParts);
    return kMaxTemplateParts;
  }
  return entry.itemCount;
}

const IdListItem& TemplatePart(const IdListEntry& entry, u32 i) {
  return *guest::View<IdListItem>(entry.items + i * sizeof(IdListItem));
}

// The catalogue record of the item that slot entry `column`'s copy names.
u32 EntryCopyRecord(const SaveSlot& slot, u32 column) {
  return GetRowColumnEntry(GetTuningRowColumnTable(), 0, static_cast<s32>(column), slot.entries[column].item.key);
}

// Copies the values first, first + 2, ... up to kLastDerivedPart of the value profile that the
// catalogue record of entry `column`'s copy names.
void CopyProfileValues(SaveSlot& slot, u32 column, u32 first) {
  const u32 record = EntryCopyRecord(slot, column);
  if (record == 0) return;
  const u32 profile = GetValueProfile(GetTuningValueProfiles(), guest::View<RowColumnRecord>(record)->kind22);
  if (profile == 0) return;
  const ValueProfile& values = *guest::View<ValueProfile>(profile);
  for (u32 k = first; k <= kLastDerivedPart; k += 2) slot.partIds[k] = values.values[k];
}

}  // namespace

void DeleteSaveSlot(u32 slot) {
  const u32 body = GetSaveDataBody();
  for (u32 i = 1; i < kSlotEntryCount; ++i) SaveDataBody::RemoveEntry(body, GetSlotEntryId(slot, i));
  const u32 number = SaveSlotAt(slot).rosterId;
  SaveDataBody& b = *guest::View<SaveDataBody>(body);
  if (b.currentSlot == number) b.currentSlot = OtherUsedSlot(number, b.currentSlot);
  const u32 instance = GetGameInstance();
  if (instance != 0) {
    be<u32>& word = guest::View<GameInstance>(instance)->header.saveSlot;
    if (word == number) word = OtherUsedSlot(number, word);
  }
  const u32 record = GetGameInstanceRecord(0);
  if (record != 0 && DivideBy100(guest::View<EntryRecord>(record)->id) == number) {
    const u32 current = b.currentSlot;
    if (current < kSaveSlotCount) {
      guest::View<EntryRecord>(record)->id = ResolveArchiveResourceId(current, 0, 1);
    } else {
      g_slotsCurrentSlotFault.Warn("Save data: the current slot {} is outside the seven", current);
    }
  }
  SaveSlot::Clear(slot);
}

void FillSlotFromTemplateList(u32 slot, u32 templateKey) {
  const u32 address = IdListSet::FindEntry(GetTuningIdListSet(), static_cast<s32>(templateKey), kTemplateListGroup,
                                           kTemplateListSub);
  if (address == 0) return;
  const IdListEntry& entry = *guest::View<IdListEntry>(address);
  const u32 body = GetSaveDataBody();
  guest::StackFrame frame;
  const u32 item = frame.Alloc(sizeof(ProgressItem));
  const u32 parts = TemplatePartCount(entry);
  for (u32 i = 0; i < parts; ++i) {
    const IdListItem& part = TemplatePart(entry, i);
    *guest::View<ProgressItem>(item) = ProgressItem{{part.column}, {part.key}, {0}, {0}};
    const s32 index = SaveDataBody::AddEntry(body, item);
    if (part.column < kSlotEntryCount) SetSlotEntryId(slot, part.column, static_cast<u16>(index));
  }
  RecomputeSlotDerivedValues(slot);
}

void RecomputeSlotDerivedValues(u32 slot) {
  SaveSlot& s = SaveSlotAt(slot);
  if (EntryCopyRecord(s, kDerivedValueColumn) != 0) {
    s.derivedValue = static_cast<u8>(GetRowColumnEntryField(GetTuningRowColumnTable(), 0, kDerivedValueColumn,
                                                            s.entries[kDerivedValueColumn].item.key, kDerivedValueField));
  }
  CopyProfileValues(s, kEvenProfileColumn, kFirstDerivedPart + 1);
  CopyProfileValues(s, kOddProfileColumn, kFirstDerivedPart);
  guest::StackFrame frame;
  const u32 linked = frame.Alloc(kTableRecord116Size);
  if (FindTableRecord116(s.partIds[kLinkSourcePart], 0, 0, linked) == 0) return;
  const u16 link = guest::View<TableRecord116>(linked)->subGroup;
  for (const LinkedPart& p : kLinkedParts) s.partIds[p.part] = static_cast<u16>(FindTableRecord116KeyByLink(p.group, link));
}

void ReleaseSlotReference(u32 slotId) {
  IdPair::ResetIfListed(GetSaveDataExtra() + offsetof(SaveDataBBlock, extraSettings), slotId);
}

void RebuildTemplateItems() {
  if (*TuningTablesInstance == 0) return;
  InitTemplateItems(GetTemplateBlock());
  const u32 set = GetTuningIdListSet();
  const u32 count = IdListSet::GetCount(set, kTemplateListGroup, kTemplateListSub);
  for (u32 e = 0; e < count; ++e) {
    const u32 address = IdListSet::GetEntry(set, kTemplateListGroup, kTemplateListSub, e);
    if (address == 0) break;  // a count without its list
    const IdListEntry& entry = *guest::View<IdListEntry>(address);
    const u32 id = static_cast<u16>(entry.id);
    if (IsIndexBelow7(static_cast<s32>(id)) != 0) continue;
    const u32 index = GetId225TableEntry(id);
    if (index == kNoIdRecord) continue;
    if (index >= kTemplateRecordCount) {
      g_slotsTemplateMapFault.Warn("Catalogue: record {} maps to template {}, outside the {}", id, index, kTemplateRecordCount);
      continue;
    }
    const u32 parts = TemplatePartCount(entry);
    for (u32 i = 0; i < parts; ++i) {
      const IdListItem& part = TemplatePart(entry, i);
      if (part.column >= kSlotEntryCount) {
        g_slotsTemplateColumnFault.Warn("Catalogue: template {} names column {}, outside 0..10", id, part.column);
        continue;
      }
      ProgressItem& item = SaveTemplateBlock->items[index][part.column];
      item.column = part.column;
      item.key = part.key;
      item.level = 0;
      if (part.column != kDerivedValueColumn) continue;
      const u32 record = GetIdRecord(id);
      if (record == 0) continue;
      guest::View<SaveSlot>(record)->derivedValue = static_cast<u8>(
          GetRowColumnEntryField(GetTuningRowColumnTable(), 0, kDerivedValueColumn, part.key, kDerivedValueField));
    }
  }
}

void ReloadSaveSlot(u32 index) {
  const u32 slot = GetSaveDataSlot(index);
  if (slot != 0) SyncSlotEntries(slot, 0);
}

void UpdateSaveSlot(u32 index) {
  const u32 slot = GetSaveDataSlot(index);
  if (slot != 0) RecomputeSlotDerivedValues(slot);
}

}  // namespace game
