#include "game/framework/screens_a/item_slot_screen.h"

#include <cstddef>

#include "game/core/heap.h"
#include "game/core/record_table116.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/framework/family_a/family_a_constants.h"
#include "game/framework/family_a/screen_create_params.h"
#include "game/framework/family_a/screen_object_context.h"
#include "game/framework/family_h/shared_operations.h"
#include "game/framework/slots/slot_table.h"
#include "game/save/progress_model.h"
#include "game/system/global_table.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Rows 0..3: a normal and a highlight bar, a focus frame, the position label and the item name
// (the extra slot); row 4 has no item name. The slots sit beside the screen's fixed ones (captions
// 636 and 637, labels 652..655, names 657..660), so the screen owns one range of the shared layout.
GUEST_DATA(ItemSlotRow[kItemSlotRowCount], ItemSlotRows, guest::kDataSegment,
           {{{640}, {645}, {661}, {652}, "", {657}},
             {{641}, {646}, {662}, {653}, "", {658}},
             {{642}, {647}, {663}, {654}, "", {659}},
             {{643}, {648}, {664}, {655}, "", {660}},
             {{644}, {649}, {665}, {656}, "", {0}}});
GUEST_CONST(be<u32>[2][kItemSlotPartRows], ItemSlotPartPositions, guest::kDataSegment,
            {{{29}, {30}, {27}, {28}}, {{32}, {33}, {34}, {31}}});
GUEST_CONST(ItemSlotScreenConfig[2], ItemSlotScreenConfigs, guest::kDataSegment,
            {{{22}, {14080}, {{14070}, {14071}, {14072}, {14073}}},
              {{23}, {14081}, {{14074}, {14075}, {14076}, {14077}}}});

namespace {

using ISS = ItemSlotScreen;

constexpr s32 kCaptionSlots[2] = {636, 637};
constexpr s32 kFirstLabelSlot = 652;
constexpr s32 kPartListTypeA = 24;  // opened by type 22
constexpr s32 kPartListTypeB = 25;
constexpr s32 kOwnTypeA = 22;

ItemSlotScreen* ItemSlotScreenAt(u32 screen) { return guest::View<ItemSlotScreen>(screen); }
u32 SlotScreenOf(u32 element) { return element - kElementOffset; }
const ScreenCreateParams& Own(u32 screen) { return ItemSlotScreenAt(screen)->base.createParams; }
ScreenCreateParams& Next(u32 screen) { return ItemSlotScreenAt(screen)->base.nextParams; }
s32 ItemSlotOwnType(u32 screen) { return Own(screen).Get(ScreenCreateParams::kType); }
u32 RowText(u32 r) { return ItemSlotRows.address() + r * sizeof(ItemSlotRow) + offsetof(ItemSlotRow, text); }

SlotRecord* ItemSlot(u32 screen, s32 slot) {
  const u32 record = ScreenObject::SlotRecordAt(screen, slot);
  return record != 0 ? guest::View<SlotRecord>(record) : nullptr;
}
void SetItemSlotHidden(u32 screen, s32 slot, bool hidden) {
  if (SlotRecord* r = ItemSlot(screen, slot)) r->hidden = hidden ? 1u : 0u;
}
void SetTint(u32 screen, s32 slot, f32 red, f32 green, f32 blue) {
  if (SlotRecord* r = ItemSlot(screen, slot)) {
    r->tint[0] = red;
    r->tint[1] = green;
    r->tint[2] = blue;
  }
}

// Rows 0..3 show the build under assembly's items. Without an assembled object there is no build
// record to read: the rows keep their texts and the part ids stay 0.
void LoadRowItems(u32 screen) {
  const u32 object = EntityAssembler::GetWord20();
  if (object == 0) return;
  const SaveSlot* build = guest::View<SaveSlot>(GetPointerPlus1856(object));
  const u32 context = *ScreenObjectContextInstance;
  const auto& positions = (*ItemSlotPartPositions)[ItemSlotOwnType(screen) == kOwnTypeA ? 0 : 1];
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(TableRecord116));
  const u32 reference = frame.Alloc(4);
  guest::Store32(reference, record);
  for (u32 r = 0; r < kItemSlotPartRows; ++r) {
    const u32 k = positions[r];
    const u16 id = build->partIds[k];
    if (context != 0) guest::View<ScreenObjectContext>(context)->workSlot.partIds[k] = id;
    if (FindTableRecord116ByKeyByte(id, 0, record) != 0) {
      FormatRecordName(reference, RowText(r), kItemSlotTextSize);
      if (SlotRecord* name = ItemSlot(screen, ItemSlotScreen::kFirstNameSlot + static_cast<s32>(r))) {
        name->text = RowText(r);
        name->numberMode = 0;
      }
    }
    ItemSlotScreenAt(screen)->rowPartIds[r] = static_cast<s16>(id);
  }
}

void SetSlotScreenParam(u32 screen, s32 column, s32 value) {
  const u32 context = *ScreenObjectContextInstance;
  if (context != 0) ScreenObjectContext::SetScreenMemory(context, ItemSlotOwnType(screen), column, value);
}

}  // namespace

u32 ItemSlotScreen::Construct(u32 screen, u32 params) {
  ScreenObject::Construct(screen, params);
  ScreenObject::InstallTables(screen, ItemSlotScreenTable.address(), ItemSlotScreenElementTable.address(),
                              ItemSlotScreenSecondaryTable.address());
  ItemSlotScreen* m = ItemSlotScreenAt(screen);
  for (auto& s : m->rowStates) s = ItemSlotRowState{{1}, {0}};
  m->linkedListType = -1;
  m->base.createParams.Set(ScreenCreateParams::kScreenCode, static_cast<s32>(kItemSlotScreenCode));

  const s32 returnRow = Own(screen).Get(ScreenCreateParams::kReturnRow);
  ScreenObject::SetUpList(screen, ListState{{1}, {1}, {5}, {5}, {returnRow}, {0}, {0}, {0}});
  TweenArray::Start(PulseOf(screen), 0, *FamilyAPulseStart, *FamilyAPulseEnd, static_cast<s32>(kPulseSteps));
  RefreshRows(screen);
  ItemSlotScreenAt(screen)->base.base.element.inputState = 0;
  ApplyHmclDefaultSelection();

  for (auto& id : ItemSlotScreenAt(screen)->rowPartIds) id = 0;
  ItemSlotScreenAt(screen)->linkedListType = ItemSlotOwnType(screen) == kOwnTypeA ? kPartListTypeA : kPartListTypeB;
  LoadRowItems(screen);
  return screen;
}

u32 ItemSlotScreen::ConstructForType(u32 screen, u32 params) {
  Construct(screen, params);
  const u32 table = ItemSlotScreenAt(screen)->base.slotTable;
  if (table == 0) return screen;
  for (const ItemSlotScreenConfig& c : *ItemSlotScreenConfigs) {
    if (c.type != ItemSlotOwnType(screen)) continue;
    for (s32 slot : kCaptionSlots) {
      if (ItemSlot(screen, slot) != nullptr) SlotTable::AssignResource(table, slot, c.captionText);
    }
    for (u32 r = 0; r < kItemSlotPartRows; ++r) {
      const s32 slot = kFirstLabelSlot + static_cast<s32>(r);
      if (ItemSlot(screen, slot) != nullptr) SlotTable::AssignResource(table, slot, c.labelTexts[r]);
    }
  }
  return screen;
}

void ItemSlotScreen::Destruct(u32 screen) {
  ScreenObject::InstallTables(screen, ItemSlotScreenTable.address(), ItemSlotScreenElementTable.address(),
                              ItemSlotScreenSecondaryTable.address());
  HmclSelectDefault();
  ScreenObject::Destruct(screen);
}

u32 ItemSlotScreen::DeletingDestructor(u32 screen, u32 flags) {
  Destruct(screen);
  if ((flags & 1) != 0) FreeHeapBlock(screen, 1);
  return screen;
}

void ItemSlotScreen::RefreshRows(u32 screen) {
  const f32 pulse = static_cast<f32>(TweenArray::GetValueAsInt(PulseOf(screen), 0)) * *FamilyAColourScale;
  const s32 cursorRow = ItemSlotScreenAt(screen)->base.listState.rowInPage;
  for (u32 k = 0; k < kItemSlotRowCount; ++k)
    ItemSlotScreenAt(screen)->rowStates[k].highlighted = static_cast<s32>(k) == cursorRow ? 1u : 0u;

  for (const ItemSlotRow& row : *ItemSlotRows) {
    if (row.normalSlot >= 0) SetItemSlotHidden(screen, row.normalSlot, true);
    if (row.highlightSlot >= 0) SetItemSlotHidden(screen, row.highlightSlot, true);
    if (row.focusSlot > 0) SetItemSlotHidden(screen, row.focusSlot, true);
    if (row.labelSlot >= 0) SetItemSlotHidden(screen, row.labelSlot, false);
    if (row.extraSlot > 0) SetItemSlotHidden(screen, row.extraSlot, false);
  }
  for (u32 k = 0; k < kItemSlotRowCount; ++k) {
    const ItemSlotRow& row = (*ItemSlotRows)[k];
    const bool highlighted = ItemSlotScreenAt(screen)->rowStates[k].highlighted != 0;
    if (row.normalSlot >= 0) SetItemSlotHidden(screen, row.normalSlot, highlighted);
    if (row.highlightSlot >= 0) SetItemSlotHidden(screen, row.highlightSlot, !highlighted);
    SetTint(screen, row.highlightSlot, pulse, pulse, pulse);
    if (row.focusSlot >= 0) SetItemSlotHidden(screen, row.focusSlot, !highlighted);
    if (k == kEndRow) {
      const GlobalTableRecord* c =
          guest::View<GlobalTableRecord>(GetGlobalTableEntry(highlighted ? kEndRowHighlightedColour : kEndRowColour));
      const f32 scale = *FamilyAColourScale;
      SetTint(screen, row.labelSlot, static_cast<f32>(static_cast<s32>(static_cast<u32>(c->words[0]))) * scale,
              static_cast<f32>(static_cast<s32>(static_cast<u32>(c->words[1]))) * scale,
              static_cast<f32>(static_cast<s32>(static_cast<u32>(c->words[2]))) * scale);
    }
  }
}

void ItemSlotScreen::Activate(u32 screen) {
  RefreshRows(screen);
  ScreenObject::StepFinishedFade(screen);
}

// The rows follow the cursor and the pulse every frame.
void ItemSlotScreen::Update(u32 screen) {
  RefreshRows(screen);
  ScreenObject::StepFrame(screen);
}

void ItemSlotScreen::Resume(u32 screen) {
  guest::CallVirtual<void>(screen, ScreenObject::kSecondHookSlot);
  ScreenObject::StepFinishedFade(screen);
}

void ItemSlotScreen::OnAccept(u32 element) {
  const u32 screen = SlotScreenOf(element);
  const s32 i = ScreenObject::ListIndex(screen);
  // The row comes from the list cursor; one outside the five rows names no row state to read.
  if (i < 0 || i > static_cast<s32>(kEndRow)) return;
  if (ItemSlotScreenAt(screen)->rowStates[i].enabled == 0) return;
  ScreenCreateParams& next = Next(screen);
  if (i < static_cast<s32>(kEndRow)) {
    next.Set(ScreenCreateParams::kReturnRow, 0);
    next.Set(ScreenCreateParams::kPreselectId, ItemSlotScreenAt(screen)->rowPartIds[i]);
    const s32 linked = ItemSlotScreenAt(screen)->linkedListType;
    if (linked == -1) return;
    next.Set(ScreenCreateParams::kOpenerRow, i);
    next.Set(ScreenCreateParams::kType, linked);
  } else {
    next.Set(ScreenCreateParams::kReturnRow, Own(screen).Get(ScreenCreateParams::kOpenerRow));
    next.Set(ScreenCreateParams::kOpenerRow, static_cast<s32>(kEndRow));
    next.Set(ScreenCreateParams::kType, kEndScreenType);
  }
  next.Set(ScreenCreateParams::kLeavingBack, 0);
  guest::CallVirtual<void>(screen, ScreenObject::kEnterNextSlot);
}

void ItemSlotScreen::OnBack(u32 element) {
  const u32 screen = SlotScreenOf(element);
  SetSlotScreenParam(screen, kRowInPageColumn, 0);
  SetSlotScreenParam(screen, kTopEntryColumn, 0);
  ScreenCreateParams& next = Next(screen);
  next.Set(ScreenCreateParams::kLeavingBack, 1);
  next.Set(ScreenCreateParams::kType, kEndScreenType);
  next.Set(ScreenCreateParams::kOpenerRow, 0);
  next.Set(ScreenCreateParams::kReturnRow, Own(screen).Get(ScreenCreateParams::kOpenerRow));
  guest::CallVirtual<void>(screen, ScreenObject::kEnterPreviousSlot);
}

GUEST_FUNCTION_AUTO(ItemSlotScreen::Construct);
GUEST_FUNCTION_AUTO(ItemSlotScreen::ConstructForType);
GUEST_FUNCTION_AUTO(ItemSlotScreen::DeletingDestructor);
GUEST_FUNCTION_AUTO(ItemSlotScreen::RefreshRows);
GUEST_FUNCTION_AUTO(ItemSlotScreen::Activate);
GUEST_FUNCTION_AUTO(ItemSlotScreen::Update);
GUEST_FUNCTION_AUTO(ItemSlotScreen::Resume);
GUEST_FUNCTION_AUTO(ItemSlotScreen::OnAccept);
GUEST_FUNCTION_AUTO(ItemSlotScreen::OnBack);

using SO = ScreenObject;
using FE = FrameworkElement;
using Secondary = RegisteredObjectSecondary;

GUEST_CLASS_TABLE_DERIVED(ItemSlotScreenTable, ScreenObjectTable, SO::kSlotCount,
                          {{SO::kDeletingDestructorSlot, ISS::DeletingDestructor},
                           {SO::kActivateSlot, ISS::Activate},
                           {SO::kUpdateSlot, ISS::Update},
                           {SO::kResumeSlot, ISS::Resume},
                           {SO::kRefreshRowsSlot, ISS::RefreshRows}});

GUEST_CLASS_TABLE_DERIVED(ItemSlotScreenElementTable, ScreenObjectElementTable, FE::kSlotCount,
                          {{FE::kDeletingDestructorSlot, BASE_ADJUSTOR(kElementOffset, ISS::DeletingDestructor)},
                           {FE::kFirstInputActionSlot + SO::kAcceptAction, ISS::OnAccept},
                           {FE::kFirstInputActionSlot + SO::kBackAction, ISS::OnBack}});

GUEST_CLASS_TABLE_DERIVED(ItemSlotScreenSecondaryTable, ScreenObjectSecondaryTable, Secondary::kSlotCount,
                          {{Secondary::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(kSecondaryOffset, ISS::DeletingDestructor)}});

}  // namespace game
