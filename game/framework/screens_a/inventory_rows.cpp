#include "game/framework/screens_a/inventory_rows.h"

#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/framework/family_a/family_a_constants.h"
#include "game/framework/family_a/screen_object_context.h"
#include "game/framework/slots/slot_table.h"
#include "game/save/progress_model.h"
#include "game/screens/value_band.h"
#include "game/system/format_string.h"
#include "game/system/global_table.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// Row k's slots: ten slots a row, each kind in its own run of eight.
constexpr InventoryRowSlotRecord Row(s32 k) {
  return {{300 + k}, {310 + k}, {320 + k}, {330 + k}, {340 + k}, {350 + k}, {},
          {360 + k}, {370 + k}, {380 + k}, {390 + k}, {}};
}

}  // namespace

GUEST_DATA(InventoryRowSlotRecord[kInventoryRows], InventoryRowSlots, guest::kDataSegment,
           {Row(0), Row(1), Row(2), Row(3), Row(4), Row(5), Row(6), Row(7)});
GUEST_GLOBAL(char[kInventoryTextSize], InventoryCountText, guest::kDataSegment);
GUEST_GLOBAL(char[kInventoryTextSize], InventoryPositionText, guest::kDataSegment);

namespace {

SlotRecord* RowSlot(u32 object, s32 slot) {
  if (slot < 0) return nullptr;
  const u32 record = ScreenObject::SlotRecordAt(object, slot);
  return record != 0 ? guest::View<SlotRecord>(record) : nullptr;
}

void SetRowHidden(u32 object, s32 slot, u32 hidden) {
  if (SlotRecord* r = RowSlot(object, slot)) r->hidden = hidden;
}

void SetRowText(u32 object, s32 slot, u32 text) {
  if (SlotRecord* r = RowSlot(object, slot)) {
    r->text = text;
    r->numberMode = 0;
  }
}

void SetImage(u32 object, s32 slot, u32 node) {
  if (SlotRecord* r = RowSlot(object, slot)) r->imageNode = node;
}

// Red, green and blue of a global colour record, scaled; the alpha is the slot's own.
void SetTintRecord(u32 object, s32 slot, u32 record) {
  SlotRecord* r = RowSlot(object, slot);
  if (r == nullptr) return;
  const GlobalTableRecord* c = guest::View<GlobalTableRecord>(record);
  const f32 scale = *FamilyAColourScale;
  for (u32 i = 0; i < 3; ++i) r->tint[i] = static_cast<f32>(static_cast<s32>(static_cast<u32>(c->words[i]))) * scale;
}

void SetTintEntry(u32 object, s32 slot, s32 entry) { SetTintRecord(object, slot, GetGlobalTableEntry(entry)); }

void SetTintGrey(u32 object, s32 slot, s32 level) {
  SlotRecord* r = RowSlot(object, slot);
  if (r == nullptr) return;
  const f32 v = static_cast<f32>(level) * *FamilyAColourScale;
  for (u32 i = 0; i < 3; ++i) r->tint[i] = v;
}

void FormatRowNumber(u32 buffer, s32 value) {
  FormatString(buffer, kInventoryTextSize, FamilyANumberFormat.address(), value);
}

u32 RowAddress(u32 k) { return InventoryRowSlots.address() + k * sizeof(InventoryRowSlotRecord); }

template <typename Fn>
void ForEachRowSlot(const InventoryRowSlotRecord& r, Fn fn) {
  for (s32 slot : {static_cast<s32>(r.normalSlot), static_cast<s32>(r.highlightSlot), static_cast<s32>(r.pictureSlot),
                   static_cast<s32>(r.nameSlot), static_cast<s32>(r.valueFrameSlot), static_cast<s32>(r.valueSlot),
                   static_cast<s32>(r.bandSlot), static_cast<s32>(r.gradeSlot), static_cast<s32>(r.buildMarkSlot),
                   static_cast<s32>(r.buildNumberSlot)}) {
    fn(slot);
  }
}

u32 ContextIcon(u32 (*lookup)(u32, s32, s32), s32 a, s32 b) {
  const u32 context = *ScreenObjectContextInstance;
  return context != 0 ? lookup(context, a, b) : 0;
}

void FillRow(u32 object, u32 k, const InventoryEntry& e, s32 pulse) {
  const u32 table = GetRecordTableIfAssemblyReady();
  if (table == 0) return;
  const u32 key = static_cast<u32>(static_cast<s32>(e.key));
  const u32 item = GridTable::FindSelectedColumnItem(table, 0, key);
  const u32 grade = GridTable::GetSelectedColumnRecord(table, 0, key);
  if (item == 0 || grade == 0) return;  // the row stays hidden

  const u32 category = InventoryListScreenAt(object)->categoryKey;
  const u32 body = GetSaveDataBody();
  const u32 progressIndex = static_cast<u32>(static_cast<s32>(e.extra));
  const s32 value = guest::View<ProgressItem>(SaveDataBody::GetEntry(body, progressIndex))->level;
  const u32 band = SelectTableEntryByValue(static_cast<u32>(value));
  const InventoryRowSlotRecord& r = (*InventoryRowSlots)[k];
  const bool highlighted = InventoryListScreenAt(object)->rowStates[k].highlighted != 0;

  SetRowHidden(object, r.normalSlot, highlighted ? 1 : 0);
  SetRowHidden(object, r.highlightSlot, highlighted ? 0 : 1);
  SetTintGrey(object, r.highlightSlot, pulse);

  SetRowHidden(object, r.pictureSlot, 0);
  SetImage(object, r.pictureSlot,
           ContextIcon(&ScreenObjectContext::GetIconForItem, static_cast<s32>(category), static_cast<s32>(key)));

  SetRowHidden(object, r.nameSlot, 0);
  SetTintEntry(object, r.nameSlot, kInventoryNameColour);
  if (r.nameSlot >= 0)
    SlotTable::AssignResource(InventoryListScreenAt(object)->base.slotTable, r.nameSlot,
                              guest::View<GridItem>(item)->nameId);

  SetRowHidden(object, r.valueFrameSlot, 0);
  SetRowHidden(object, r.valueSlot, 0);
  const u32 valueText = RowAddress(k) + offsetof(InventoryRowSlotRecord, valueText);
  FormatRowNumber(valueText, value);
  SetRowText(object, r.valueSlot, valueText);
  SetTintRecord(object, r.valueSlot, band);

  SetRowHidden(object, r.bandSlot, 0);
  SetTintRecord(object, r.bandSlot, band);

  SetRowHidden(object, r.gradeSlot, 0);
  const u32 context = *ScreenObjectContextInstance;
  SetImage(object, r.gradeSlot,
           context != 0 ? ScreenObjectContext::GetIconByLevel(context, guest::View<RowColumnRecord>(grade)->rankIndex) : 0);

  for (u32 b = 0; b < kSaveSlotCount; ++b) {
    if (GetSlotEntryId(GetSaveDataSlot(b), category) != progressIndex) continue;
    SetRowHidden(object, r.buildMarkSlot, 0);
    const u32 numberText = RowAddress(k) + offsetof(InventoryRowSlotRecord, buildNumberText);
    FormatRowNumber(numberText, static_cast<s32>(b + 1));
    SetRowText(object, r.buildNumberSlot, numberText);
    SetRowHidden(object, r.buildNumberSlot, 0);
    if (context != 0 && guest::View<ScreenObjectContext>(context)->selection == b) {
      SetTintEntry(object, r.nameSlot, kInventoryCurrentBuildColour);
    }
    break;
  }
}

}  // namespace

void FillInventoryRows(u32 object) {
  const s32 pulse = TweenArray::GetValueAsInt(object + offsetof(ScreenObject, pulse), 0);
  const ListState& list = InventoryListScreenAt(object)->base.listState;
  const s32 row = list.rowInPage;
  const s32 first = list.topEntry;
  for (u32 k = 0; k < kInventoryRows; ++k)
    InventoryListScreenAt(object)->rowStates[k].highlighted = static_cast<s32>(k) == row ? 1 : 0;

  const u32 count = InventoryListScreenAt(object)->entryCount;
  FormatRowNumber(InventoryCountText.address(), static_cast<s32>(count));
  FormatRowNumber(InventoryPositionText.address(), row + first + 1);
  SetRowText(object, InventoryListScreen::kPositionSlot, InventoryPositionText.address());
  SetRowText(object, InventoryListScreen::kCountSlot, InventoryCountText.address());

  for (u32 k = 0; k < kInventoryRows; ++k) {
    ForEachRowSlot((*InventoryRowSlots)[k], [&](s32 slot) { SetRowHidden(object, slot, 1); });
  }

  const u32 rows = count < kInventoryRows ? count : kInventoryRows;
  for (u32 j = 0; j < rows; ++j) {
    const s64 index = static_cast<s64>(first) + j;
    if (index < 0 || index >= kInventoryCapacity) break;
    const InventoryEntry e = InventoryListScreenAt(object)->entries[index];
    FillRow(object, j, e, pulse);
  }
}

}  // namespace game
