#include "game/framework/screens_a/item_list_screen.h"

#include <cstddef>
#include <cstring>

#include "console/crt/format.h"
#include "game/core/heap.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/assembler/entity_presenter.h"
#include "game/flow/hmcl.h"
#include "game/framework/core/adjustor.h"
#include "game/framework/family_a/family_a_constants.h"
#include "game/framework/family_a/screen_create_params.h"
#include "game/framework/family_a/screen_object_context.h"
#include "game/framework/family_h/shared_operations.h"
#include "game/framework/slots/slot_table.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr ItemListRow MakeRow(s32 k) {
  ItemListRow row{};
  row.normalSlot = 715 + k;
  row.highlightSlot = 728 + k;
  row.textSlot = 741 + k;
  return row;
}

struct RowTable {
  ItemListRow rows[kItemListRows];
};
constexpr RowTable MakeRows() {
  RowTable t{};
  for (u32 k = 0; k < kItemListRows; ++k) t.rows[k] = MakeRow(static_cast<s32>(k));
  return t;
}

}  // namespace

// Thirteen rows in three runs of slots: backgrounds 715..727, cursor bars 728..740, names 741..753.
GUEST_DATA(ItemListRow[kItemListRows], ItemListRows, guest::kDataSegment, MakeRows().rows);
GUEST_CONST(be<u32>[4], FrontPartPositions, guest::kDataSegment, {{29}, {30}, {27}, {28}});
GUEST_CONST(be<u32>[4], BackPartPositions, guest::kDataSegment, {{32}, {33}, {34}, {31}});

namespace {

// Part positions the other lists write.
constexpr u32 kFirstPartPosition = 0;
constexpr u32 kWholeItemPosition = 54;
constexpr u32 kWholeItemLinkedPositions[3] = {55, 56, 50};
constexpr u16 kWholeItemLinkedCategories[3] = {4, 6, 7};
constexpr u32 kPartPositionCount = 4;

// The list: 13 rows, the list scrolls from row 2 moving up and from row 10 moving down.
constexpr s32 kUpperScrollRow = 2;
constexpr s32 kLowerScrollRow = 10;
constexpr s32 kItemListPulseSteps = 60;
// Camera presets of the presented entity: 2 while the list is open, 1 when it is left.
constexpr u32 kListCameraPreset = 2;
constexpr u32 kLeavingCameraPreset = 1;

constexpr u32 kElementViewOffset = kElementOffset;

ItemListScreen* ItemListScreenAt(u32 object) { return guest::View<ItemListScreen>(object); }
u32 ItemListObjectOf(u32 element) { return element - kElementViewOffset; }

s32 ListOwnType(u32 object) { return ItemListScreenAt(object)->base.createParams.Get(ScreenCreateParams::kType); }
s32 OwnWord(u32 object, u32 word) { return ItemListScreenAt(object)->base.createParams.Get(word); }
void SetNextWord(u32 object, u32 word, s32 value) { ItemListScreenAt(object)->base.nextParams.Set(word, value); }

SlotRecord* SlotAt(u32 object, s32 slot) {
  if (slot < 0) return nullptr;
  const u32 record = ScreenObject::SlotRecordAt(object, slot);
  return record != 0 ? guest::View<SlotRecord>(record) : nullptr;
}

void SetListSlotHidden(u32 object, s32 slot, bool hidden) {
  if (SlotRecord* r = SlotAt(object, slot)) r->hidden = hidden ? 1u : 0u;
}

void SetText(u32 object, s32 slot, u32 text) {
  if (SlotRecord* r = SlotAt(object, slot)) {
    r->text = text;
    r->numberMode = 0;
  }
}

bool HasItems(u32 object) { return ItemListScreenAt(object)->itemCount != 0; }

s32 SelectedIndex(u32 object) {
  const ListState& s = ItemListScreenAt(object)->base.listState;
  return s.rowInPage + s.topEntry;
}

u32 HelpTextOfSelected(u32 object) {
  return guest::View<TableRecord116Link>(ItemListScreen::SelectedEntry(object))->value;
}

// The selected item's record, 0 for an empty list.
u32 SelectedRecord(u32 object) {
  if (!HasItems(object)) return 0;
  return guest::View<TableRecord116Link>(ItemListScreen::SelectedEntry(object))->record;
}

void ApplyCameraPreset(u32 index) { PresenterCamera::ApplyPreset(GetActiveBlock16(), index); }

// Steps 1 and 2 of leaving: the preview stops and the camera returns.
void StopPreview(u32 object) {
  const u32 entity = GetCurrentPrimaryEntryWord();
  if (entity != 0) SignalMotpAndUpdate(entity);
  if (ListOwnType(object) != kItemListWholeItemType) ApplyCameraPreset(kLeavingCameraPreset);
}

void SetLeaving(u32 object, s32 leavingBack) {
  SetNextWord(object, ScreenCreateParams::kLeavingBack, leavingBack);
  SetNextWord(object, ScreenCreateParams::kReturnRow, OwnWord(object, ScreenCreateParams::kOpenerRow));
  SetNextWord(object, ScreenCreateParams::kType, ItemListScreenAt(object)->returnType);
}

void FormatNumber(u32 destination, s32 value) {
  console::crt::sprintf(destination, kItemListCounterTextSize, FamilyANumberFormat.address(), value);
}

}  // namespace

u32 ItemListScreen::SelectedEntry(u32 object) {
  const s32 i = SelectedIndex(object);
  const u32 index = i >= 0 && static_cast<u32>(i) < kItemListCapacity ? static_cast<u32>(i) : 0u;
  return object + static_cast<u32>(offsetof(ItemListScreen, items)) + index * sizeof(TableRecord116Link);
}

u32 ItemListScreen::Construct(u32 object, u32 params, u32 variant) {
  ScreenObject::Construct(object, params);
  ScreenObject::InstallTables(object, ItemListScreenTable.address(), ItemListScreenElementTable.address(),
                              ItemListScreenSecondaryTable.address());
  ItemListScreen* s = ItemListScreenAt(object);
  for (auto& row : s->rowStates) row = ItemListRowState{{1}, {0}};
  s->itemCount = 0;
  std::memset(s->selectedNumberText, 0, sizeof(s->selectedNumberText));
  std::memset(s->itemCountText, 0, sizeof(s->itemCountText));
  s->variant = variant;
  s->returnType = kItemSlotFrontType;
  s->base.createParams.Set(ScreenCreateParams::kScreenCode, kItemListScreenCode);

  std::memset(static_cast<void*>(s->items), 0, sizeof(s->items));
  const u32 items = object + static_cast<u32>(offsetof(ItemListScreen, items));
  const u32 count = ScreenObject::CollectOwnedLinks(items, kItemListCapacity, variant);
  // The builder stops at the capacity; a larger answer is not trusted past it.
  ItemListScreenAt(object)->itemCount = count < kItemListCapacity ? count : kItemListCapacity;

  const ListState list{{1}, {1}, {static_cast<s32>(ItemListScreenAt(object)->itemCount)},
                       {static_cast<s32>(kItemListRows)}, {0}, {0}, {kUpperScrollRow}, {kLowerScrollRow}};
  ScreenObject::SetUpList(object, list);

  // The preselected item: the first listed one with the requested id.
  const s32 preselect = OwnWord(object, ScreenCreateParams::kPreselectId);
  u32 steps = 0;
  for (u32 i = 0; i < ItemListScreenAt(object)->itemCount; ++i) {
    const u32 record = ItemListScreenAt(object)->items[i].record;
    if (record != 0 && static_cast<s32>(guest::View<TableRecord116>(record)->key) == preselect) {
      steps = i;
      break;
    }
  }
  for (u32 i = 0; i < steps; ++i) ScreenObject::StepList(object, 0, 1, 0, 0, 1);

  s = ItemListScreenAt(object);
  s->previewColour[0] = 0.0f;
  s->previewColour[1] = *FamilyAPreviewGreen;
  s->previewColour[2] = 0.0f;
  s->previewColour[3] = 1.0f;
  s->spareColour[0] = 0.0f;
  s->spareColour[1] = 0.0f;
  s->spareColour[2] = 0.0f;
  s->spareColour[3] = 1.0f;

  if (ListOwnType(object) != kItemListWholeItemType) ApplyCameraPreset(kListCameraPreset);
  TweenArray::Start(PulseOf(object), 0, *FamilyAPulseStart, *FamilyAPulseEnd, kItemListPulseSteps);
  SetListSlotHidden(object, kItemListPartOnlySlot, ListOwnType(object) == kItemListWholeItemType);
  HmclAssignResource(static_cast<s32>(HelpTextOfSelected(object)), 0);
  RefreshRows(object);
  guest::View<FrameworkElement>(object + kElementViewOffset)->inputState = 0;
  ApplyHmclDefaultSelection();
  return object;
}

void ItemListScreen::Destruct(u32 object) {
  ScreenObject::InstallTables(object, ItemListScreenTable.address(), ItemListScreenElementTable.address(),
                              ItemListScreenSecondaryTable.address());
  HmclSelectDefault();
  ScreenObject::Destruct(object);
}

u32 ItemListScreen::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

void ItemListScreen::RefreshRows(u32 object) {
  const s32 pulse = TweenArray::GetValueAsInt(PulseOf(object), 0);
  const f32 p = static_cast<f32>(pulse) * static_cast<f32>(*FamilyAColourScale);

  const s32 cursorRow = ItemListScreenAt(object)->base.listState.rowInPage;
  for (u32 k = 0; k < kItemListRows; ++k) {
    ItemListScreenAt(object)->rowStates[k].highlighted = static_cast<s32>(k) == cursorRow ? 1u : 0u;
  }
  for (const ItemListRow& row : *ItemListRows) {
    SetListSlotHidden(object, row.normalSlot, true);
    SetListSlotHidden(object, row.highlightSlot, true);
    SetListSlotHidden(object, row.textSlot, true);
  }

  const u32 count = ItemListScreenAt(object)->itemCount;
  const u32 shown = count < kItemListRows ? count : kItemListRows;
  const s32 first = ItemListScreenAt(object)->base.listState.topEntry;
  for (u32 k = 0; k < shown; ++k) {
    const s32 i = first + static_cast<s32>(k);
    // A row past the list keeps its slots hidden.
    if (i < 0 || static_cast<u32>(i) >= count) continue;
    ItemListRow& row = (*ItemListRows)[k];
    const bool highlighted = ItemListScreenAt(object)->rowStates[k].highlighted != 0;
    SetListSlotHidden(object, row.normalSlot, highlighted);
    if (SlotRecord* bar = SlotAt(object, row.highlightSlot)) {
      bar->hidden = highlighted ? 0u : 1u;
      for (u32 c = 0; c < 3; ++c) bar->tint[c] = p;
    }
    SetListSlotHidden(object, row.textSlot, false);
    const u32 entry = object + static_cast<u32>(offsetof(ItemListScreen, items)) +
                      static_cast<u32>(i) * sizeof(TableRecord116Link);
    const u32 text = guest::AddressOf(row.text);
    FormatRecordName(entry, text, kItemListRowTextSize);
    SetText(object, row.textSlot, text);
  }

  FormatNumber(object + static_cast<u32>(offsetof(ItemListScreen, selectedNumberText)), SelectedIndex(object) + 1);
  FormatNumber(object + static_cast<u32>(offsetof(ItemListScreen, itemCountText)),
               ItemListScreenAt(object)->base.listState.entryCount);
  SetText(object, kItemListSelectedNumberSlot,
          object + static_cast<u32>(offsetof(ItemListScreen, selectedNumberText)));
  SetText(object, kItemListCountSlot, object + static_cast<u32>(offsetof(ItemListScreen, itemCountText)));
  HmclAssignResource(static_cast<s32>(HelpTextOfSelected(object)), 1);
}

void ItemListScreen::UpdateSelection(u32 object) {
  SetListSlotHidden(object, kItemListPartOnlySlot, ListOwnType(object) == kItemListWholeItemType);
  HmclAssignResource(static_cast<s32>(HelpTextOfSelected(object)), 0);
  RefreshRows(object);
}

void ItemListScreen::ApplyChoice(u32 object, u32 position, u32 itemId, u32 link) {
  const s32 type = ListOwnType(object);
  // Only the item slot screen opens the part lists, with its row 0..3: another position names no
  // part, and nothing is chosen.
  const bool partList = type == kItemListFrontPartType || type == kItemListBackPartType;
  if (partList && position >= kPartPositionCount) return;
  // Without an object under assembly there is no build record to write into.
  const u32 assembled = EntityAssembler::GetWord20();
  if (assembled == 0) return;

  SetEndFlag(1);
  SaveSlot* record = guest::View<SaveSlot>(GetPointerPlus1856(assembled));
  const u16 id = static_cast<u16>(itemId);
  switch (type) {
    case kItemListFrontPartType:
      record->partIds[(*FrontPartPositions)[position]] = id;
      break;
    case kItemListBackPartType:
      record->partIds[(*BackPartPositions)[position]] = id;
      break;
    case kItemListFirstPartType:
      record->partIds[kFirstPartPosition] = id;
      break;
    case kItemListWholeItemType:
      record->partIds[kWholeItemPosition] = id;
      for (u32 j = 0; j < 3; ++j) {
        const u32 key = FindTableRecord116KeyByLink(kWholeItemLinkedCategories[j], static_cast<u16>(link));
        record->partIds[kWholeItemLinkedPositions[j]] = static_cast<u16>(key);
      }
      break;
    default:
      break;
  }
}

void ItemListScreen::Resume(u32 object) {
  RefreshRows(object);
  ScreenObject::StepFinishedFade(object);
}

void ItemListScreen::Update(u32 object) {
  RefreshRows(object);
  ScreenObject::StepFrame(object);
}

void ItemListScreen::OnCommand(u32 object, u32, u32, u32) {
  guest::CallVirtual<void>(object, ScreenObject::kSecondHookSlot);
  guest::CallVirtual<void>(object, ScreenObject::kThirdHookSlot);
}

void ItemListScreen::OnItemFocus(u32 element) {
  const u32 object = ItemListObjectOf(element);
  if (ListOwnType(object) == kItemListWholeItemType) return;
  const u32 record = SelectedRecord(object);
  if (record == 0) return;  // an empty list previews nothing
  const u32 entity = GetCurrentPrimaryEntryWord();
  if (entity == 0) return;
  const TableRecord116* r = guest::View<TableRecord116>(record);
  InitS4atAndMotp(entity, r->key, r->selector1, r->selector2,
                  object + static_cast<u32>(offsetof(ItemListScreen, previewColour)));
}

void ItemListScreen::OnAccept(u32 element) {
  const u32 object = ItemListObjectOf(element);
  const u32 record = SelectedRecord(object);
  if (record == 0) return;  // an empty list has nothing to choose
  StopPreview(object);
  const TableRecord116* r = guest::View<TableRecord116>(record);
  guest::CallVirtual<void>(object, ScreenObject::kApplyChoiceSlot,
                           static_cast<u32>(OwnWord(object, ScreenCreateParams::kOpenerRow)), static_cast<u32>(r->key),
                           static_cast<u32>(r->subGroup));
  SetLeaving(object, 0);
  guest::CallVirtual<void>(object, ScreenObject::kEnterNextSlot);
}

void ItemListScreen::OnBack(u32 element) {
  const u32 object = ItemListObjectOf(element);
  StopPreview(object);
  SetLeaving(object, 1);
  guest::CallVirtual<void>(object, ScreenObject::kEnterPreviousSlot);
}

void ItemListScreen::OnCursorMoved(u32 element) {
  ScreenObject::StepPulse(element);
  OnItemFocus(element);
}

GUEST_FUNCTION_AUTO(ItemListScreen::DeletingDestructor);
GUEST_FUNCTION_AUTO(ItemListScreen::RefreshRows);
GUEST_FUNCTION_AUTO(ItemListScreen::UpdateSelection);
GUEST_FUNCTION_AUTO(ItemListScreen::ApplyChoice);
GUEST_FUNCTION_AUTO(ItemListScreen::Resume);
GUEST_FUNCTION_AUTO(ItemListScreen::Update);
GUEST_FUNCTION_AUTO(ItemListScreen::OnCommand);
GUEST_FUNCTION_AUTO(ItemListScreen::OnAccept);
GUEST_FUNCTION_AUTO(ItemListScreen::OnBack);
GUEST_FUNCTION_AUTO(ItemListScreen::OnCursorMoved);

namespace {
using SO = ScreenObject;
using FE = FrameworkElement;
using Secondary = RegisteredObjectSecondary;
using IL = ItemListScreen;
}  // namespace

// The base's tables with the list's operations in their slots (see ScreenObject's slot names).
GUEST_CLASS_TABLE_DERIVED(ItemListScreenTable, ScreenObjectTable, SO::kSlotCount,
                          {{SO::kDeletingDestructorSlot, IL::DeletingDestructor},
                           {SO::kOnCommandSlot, IL::OnCommand},  // the second and third hooks
                           {SO::kActivateSlot, IL::Resume},
                           {SO::kUpdateSlot, IL::Update},
                           {SO::kResumeSlot, IL::Resume},
                           {SO::kRefreshRowsSlot, IL::RefreshRows},
                           {IL::kUpdateSelectionSlot, IL::UpdateSelection},
                           {SO::kApplyChoiceSlot, IL::ApplyChoice}});

GUEST_CLASS_TABLE_DERIVED(ItemListScreenElementTable, ScreenObjectElementTable, FE::kSlotCount,
                          {{FE::kDeletingDestructorSlot, BASE_ADJUSTOR(kElementOffset, IL::DeletingDestructor)},
                           {IL::kOnAcceptSlot, IL::OnAccept},
                           {IL::kOnBackSlot, IL::OnBack},
                           {IL::kOnCursorMovedSlot, IL::OnCursorMoved}});  // the pulse, then the preview

GUEST_CLASS_TABLE_DERIVED(ItemListScreenSecondaryTable, ScreenObjectSecondaryTable, Secondary::kSlotCount,
                          {{Secondary::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(kSecondaryOffset, IL::DeletingDestructor)}});

}  // namespace game
