#include "game/framework/slots/slot_table.h"

#include <cstring>

#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/core/object_array.h"
#include "game/framework/data/layout_data.h"
#include "game/render/ag2d.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"

namespace game {

// Screens draw a cell part at its own size until they set one; 16 pixels is the smallest frame
// corner the layouts use.
GUEST_CONST(be<f32>, CellDefaultSize, guest::kDataSegment, 16.0f);
// Any negative value makes the element draw compute the alpha.
GUEST_CONST(be<f32>, SlotResetAlpha, guest::kDataSegment, -1.0f);

namespace {

SlotTable* SlotTableAt(u32 table) { return guest::View<SlotTable>(table); }

void FreeArray(be<u32>& field) {
  if (field != 0) FreeHeapBlock(field, 2);
  field = 0;
}

// Typed mode: the layout data keeps one reader per entry.
bool TypedMode(u32 layoutData) { return layoutData != 0 && guest::View<Layout2DData>(layoutData)->mode == 1; }

// Reader `index` of the layout data's own readers, 0 when it has none of that index.
u32 LayoutDataReader(u32 layoutData, u32 index) {
  if (layoutData == 0) return 0;
  const Layout2DData* d = guest::View<Layout2DData>(layoutData);
  if (d->animReaders == 0 || index >= d->animCount) return 0;
  return d->animReaders + index * sizeof(Ag2dReader);
}

u32 StringFor(u32 id) {
  const u32 strings = *LocalizedStringTablePtr;
  if (strings == 0) return 0;
  return guest::CallVirtual<u32>(strings, kLocalizedStringGetStringSlot, id);
}

void AssignToRecord(u32 record, u32 stringId) {
  SlotRecord* r = guest::View<SlotRecord>(record);
  r->text = StringFor(stringId);
  r->stringId = stringId;
  r->numberMode = 0;
}

}  // namespace

void SlotTableBase::Destruct(u32 table) {
  SlotTableBase* b = guest::View<SlotTableBase>(table);
  b->classTable = SlotTableBaseTable.address();
  FreeArray(b->stringIds);
  FreeArray(b->groups);
  FreeArray(b->records);
  FreeArray(b->typeRecords);
}

void SlotTableBase_DeletingDestructor(u32 table, u32 flags) {
  SlotTableBase::Destruct(table);
  if ((flags & 1) != 0) FreeHeapBlock(table, 1);
}

u32 SlotTable::Construct(u32 table, u32 heapIndex) {
  std::memset(guest::HostAddress(table), 0, sizeof(SlotTable));
  SlotTable* t = SlotTableAt(table);
  t->base.classTable = SlotTableTable.address();
  t->version = 1;
  for (u32 i = 0; i < 4; ++i) {
    t->drawOffset[i] = i == 3 ? 1.0f : 0.0f;
    t->drawScale[i] = 1.0f;
    t->drawAnchor[i] = i == 3 ? 1.0f : 0.0f;
    t->drawTint[i] = 1.0f;
  }
  t->altAlpha = 1.0f;
  t->heapIndex = heapIndex;
  for (u32 i = 0; i < kSlotCellCount; ++i) t->cellIds[i] = kSlotFirstCellId + i;
  for (u32 k = 0; k < kSlotCellParts; ++k) {
    t->ownCell.partWidth[k] = static_cast<f32>(*CellDefaultSize);
    t->ownCell.partHeight[k] = static_cast<f32>(*CellDefaultSize);
    t->ownCell.partSource[k] = static_cast<s32>(k);
  }
  return table;
}

void SlotTable::Destruct(u32 table) {
  SlotTable* t = SlotTableAt(table);
  t->base.classTable = SlotTableTable.address();
  if (t->readers != 0) {
    DeleteObjectArray(t->readers, sizeof(Ag2dReader), 4, 1, &Ag2dReader::ReleaseForward);
    t->readers = 0;
  }
  FreeArray(t->readerEntries);
  for (u32 i = 0; i < kSlotCellCount; ++i) {
    const u32 object = t->cellObjects[i];
    if (object == 0) continue;
    guest::CallVirtual<void>(object, 0, 1u);
    SlotTableAt(table)->cellObjects[i] = 0;
  }
  t = SlotTableAt(table);
  if (t->ownsCompositeCells == 1 && t->compositeCells != 0) FreeArray(t->compositeCells);
  SlotTableBase::Destruct(table);
}

void SlotTable::DeletingDestructor(u32 table, u32 flags) {
  Destruct(table);
  if ((flags & 1) != 0) FreeHeapBlock(table, 1);
}

u32 SlotTable::GetSourceTable(u32 table) {
  const u32 source = SlotTableAt(table)->sourceTable;
  return source != 0 ? source : table;
}

u32 SlotTable::RecordAt(u32 table, s32 slotIndex) {
  const SlotTable* t = SlotTableAt(table);
  if (t->base.records == 0 || slotIndex < 0 || slotIndex >= t->recordCount) return 0;
  return t->base.records + static_cast<u32>(slotIndex) * sizeof(SlotRecord);
}

u32 SlotTable::GroupAt(u32 table, s32 groupIndex) {
  const SlotTable* t = SlotTableAt(table);
  if (t->base.groups == 0 || groupIndex < 0 || groupIndex >= t->groupCount) return 0;
  return t->base.groups + static_cast<u32>(groupIndex) * sizeof(SlotGroup);
}

u32 SlotTable::GroupRecordAt(u32 table, s32 groupIndex, s32 slotIndex) {
  const u32 group = GroupAt(table, groupIndex);
  if (group == 0) return 0;
  const SlotGroup* g = guest::View<SlotGroup>(group);
  if (slotIndex < 0 || slotIndex >= g->count) return 0;
  // The group's records lie inside `records` (the parse checked it); the sum cannot overflow.
  return RecordAt(table, g->firstIndex + slotIndex);
}

u32 SlotTable::TypeRecordFor(u32 table, u32 record) {
  if (record == 0) return 0;
  const s32 t = guest::View<SlotRecord>(record)->typeIndex;
  u32 owner = table;
  s32 index = t;
  if (t < 0) {
    owner = GetSourceTable(table);
    index = t == INT32_MIN ? INT32_MIN : -t;
  }
  const SlotTable* o = SlotTableAt(owner);
  if (o->base.typeRecords == 0 || index < 0 || index >= o->typeRecordCount) return 0;
  return o->base.typeRecords + static_cast<u32>(index) * sizeof(SlotTypeRecord);
}

bool SlotTable::StringIdAt(u32 table, u32 index, u32* out) {
  const SlotTable* t = SlotTableAt(table);
  if (t->base.stringIds == 0 || t->stringIdCount <= 0 || index >= static_cast<u32>(static_cast<s32>(t->stringIdCount))) {
    return false;
  }
  *out = guest::Load32(t->base.stringIds + 4 * index);
  return true;
}

u32 SlotTable::GetEntryForRecord(u32 table, u32 record) {
  if (record == 0) return 0;
  const SlotTable* t = SlotTableAt(table);
  const SlotRecord* r = guest::View<SlotRecord>(record);
  if (TypedMode(t->layoutData)) {
    const u32 type = r->typeRecord;
    if (type == 0) return 0;
    const u32 kind = guest::View<SlotTypeRecord>(type)->kind;
    if (kind == kSlotKindEntry) return LayoutDataReader(t->layoutData, r->entryIndex);
    if (kind == kSlotKindSourceEntry)
      return LayoutDataReader(SlotTableAt(GetSourceTable(table))->layoutData, r->entryIndex);
    return 0;
  }
  if (t->readers == 0 || r->entryIndex >= static_cast<u32>(static_cast<s32>(t->readerCount))) return 0;
  return t->readers + r->entryIndex * sizeof(Ag2dReader);
}

u32 SlotTable::GetEntry(u32 table, s32 slotIndex) {
  const u32 record = RecordAt(table, slotIndex);
  if (record == 0) {
    zix::FrameworkLog().warn("Slot table: no slot {} (the layout holds {})", slotIndex,
                             SlotTableAt(table)->recordCount);
    return 0;
  }
  return GetEntryForRecord(table, record);
}

u32 SlotTable::GetGroupEntry(u32 table, s32 groupIndex, s32 slotIndex) {
  const u32 record = GroupRecordAt(table, groupIndex, slotIndex);
  if (record == 0) {
    zix::FrameworkLog().warn("Slot table: no slot {} in group {}", slotIndex, groupIndex);
    return 0;
  }
  return GetEntryForRecord(table, record);
}

s32 SlotTable::GetSlotEntryIndex(u32 table, s32 slotIndex) {
  const u32 record = RecordAt(table, slotIndex);
  if (record == 0) {
    zix::FrameworkLog().warn("Slot table: no slot {} (the layout holds {})", slotIndex,
                             SlotTableAt(table)->recordCount);
    return 0;
  }
  const SlotTable* t = SlotTableAt(table);
  const SlotRecord* r = guest::View<SlotRecord>(record);
  if (TypedMode(t->layoutData)) {
    const u32 type = r->typeRecord;
    if (type == 0) return 0;
    const u32 kind = guest::View<SlotTypeRecord>(type)->kind;
    return kind == kSlotKindEntry || kind == kSlotKindSourceEntry ? static_cast<s32>(static_cast<u32>(r->entryIndex)) : 0;
  }
  if (t->readerEntries == 0 || r->entryIndex >= static_cast<u32>(static_cast<s32>(t->readerCount))) return 0;
  return static_cast<s32>(guest::Load32(t->readerEntries + 4 * r->entryIndex));
}

void SlotTable::AssignResource(u32 table, s32 slotIndex, u32 stringId) {
  const u32 record = RecordAt(table, slotIndex);
  if (record == 0) {
    zix::FrameworkLog().warn("Slot table: text {} for slot {}, which the layout does not hold", stringId, slotIndex);
    return;
  }
  AssignToRecord(record, stringId);
}

void SlotTable::AssignResource2D(u32 table, s32 groupIndex, s32 slotIndex, u32 stringId) {
  const u32 record = GroupRecordAt(table, groupIndex, slotIndex);
  if (record == 0) {
    zix::FrameworkLog().warn("Slot table: text {} for slot {} of group {}, which the layout does not hold", stringId,
                             slotIndex, groupIndex);
    return;
  }
  AssignToRecord(record, stringId);
}

void SlotTable::ResetReaders(u32 table) {
  const SlotTable* t = SlotTableAt(table);
  if (t->listBuilt == 0 || t->layoutData == 0) return;
  if (TypedMode(t->layoutData)) {
    const u32 data = t->layoutData;
    for (u32 i = 0; i < guest::View<Layout2DData>(data)->animCount; ++i) {
      const u32 reader = LayoutDataReader(data, i);
      if (reader == 0) break;
      Ag2dReader::Reset(reader);
    }
    return;
  }
  for (s32 i = 0; i < SlotTableAt(table)->readerCount; ++i) {
    if (SlotTableAt(table)->readers == 0) return;
    Ag2dReader::Reset(SlotTableAt(table)->readers + static_cast<u32>(i) * sizeof(Ag2dReader));
  }
}

void SlotTable::ResetSlotFields(u32 table) {
  ResetReaders(table);
  SlotTable* t = SlotTableAt(table);
  if (t->base.typeRecords != 0) {
    for (s32 i = 0; i < t->typeRecordCount; ++i) {
      SlotTypeRecord* type = guest::View<SlotTypeRecord>(t->base.typeRecords + static_cast<u32>(i) * sizeof(SlotTypeRecord));
      type->hidden = 0;
      for (u32 k = 0; k < 4; ++k) type->tint[k] = 1.0f;
      type->alphaScale = 1.0f;
      type->altAlphaMode = 0;
    }
  }
  if (t->base.records == 0) return;
  for (s32 i = 0; i < SlotTableAt(table)->recordCount; ++i) {
    const u32 record = SlotTableAt(table)->base.records + static_cast<u32>(i) * sizeof(SlotRecord);
    SlotRecord* r = guest::View<SlotRecord>(record);
    r->hidden = 0;
    for (u32 k = 0; k < 4; ++k) r->tint[k] = 1.0f;
    r->alphaOverride = static_cast<f32>(*SlotResetAlpha);
    std::memset(r->textStyle, 0, sizeof(r->textStyle));
    r->overrideIndex = -1;
    r->imageNode = 0;
    r->nodeFlags = 0;
    r->text = 0;
    if (r->textMode > 0) {
      u32 id = 0;
      if (StringIdAt(table, r->textIndex, &id)) {
        const u32 text = StringFor(id);
        r = guest::View<SlotRecord>(record);
        r->text = text;
        r->stringId = id;
      } else {
        zix::FrameworkLog().warn("Slot table: slot {} names text {} of {}; it shows no text", i,
                                 static_cast<u32>(r->textIndex), static_cast<s32>(SlotTableAt(table)->stringIdCount));
      }
    }
    guest::View<SlotRecord>(record)->numberMode = 0;
  }
}

s32 SetSourceSlot(u32 table, u32 sourceObject, s32 bindingSlot, s32 entryIndex, s32 value) {
  if (bindingSlot < 0 || bindingSlot >= static_cast<s32>(kSlotSourceBindings)) {
    zix::FrameworkLog().warn("Slot table: no source binding {}", bindingSlot);
    return value;
  }
  SlotTable* t = SlotTableAt(table);
  t->sourceObjects[bindingSlot] = sourceObject;
  t->sourceEntries[bindingSlot] = entryIndex;
  t->sourceValues[bindingSlot] = value;
  if (value < 0 || sourceObject == 0 || entryIndex < 0) return value;
  const u32 fonts = guest::Load32(sourceObject + kFontSetFontsOffset);
  if (fonts == 0 || static_cast<u32>(entryIndex) >= guest::Load32(sourceObject + kFontSetCountOffset)) return value;
  const u32 text = guest::Load32(fonts + static_cast<u32>(entryIndex) * kFontSize + kFontTextObjectOffset);
  if (text != 0) guest::Store32(text + kTextObjectBoundValueOffset, static_cast<u32>(value));
  return value;
}

GUEST_FUNCTION_AUTO(SlotTableBase_DeletingDestructor);
GUEST_FUNCTION_AUTO(SlotTable::DeletingDestructor);
GUEST_CLASS_TABLE(SlotTableBaseTable, {SlotTableBase_DeletingDestructor});
GUEST_CLASS_TABLE(SlotTableTable, {SlotTable::DeletingDestructor});

}  // namespace game
