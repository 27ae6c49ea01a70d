#include "game/input/sub_screen_menu.h"

#include <cstddef>
#include <cstring>

#include "console/crt/string.h"
#include "game/app/game_instance.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/flow/hmcl.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/slots/slot_table.h"
#include "game/render/render_state_block.h"
#include "game/save/progress_model.h"
#include "game/system/global_table.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Item texts of the settings menu and the second page's trailing text.
GUEST_CONST(be<u32>[kMenuItemCount + 1], MenuItemTexts, guest::kDataSegment, {{20040}, {20041}, {20042}, {20043}});
GUEST_CONST(be<s32>[kMenuItemCount], MenuItemHelpTexts, guest::kDataSegment, {{20044}, {20045}, {20046}});
// Colour table components are bytes.
GUEST_CONST(be<f32>, MenuColourScale, guest::kDataSegment, 1.0f / 255.0f);
// The tween runs 0..1, which is already the alpha range.
GUEST_CONST(be<f32>, MenuAlphaScale, guest::kDataSegment, 1.0f);
// Labels carrying this mark are the long ones and get squeezed horizontally.
GUEST_CONST(char[4], MenuLabelMarker, guest::kDataSegment, "...");
// Width and height scale of a marked label, then of any other.
GUEST_CONST(be<f32>[2], MenuMarkedLabelScale, guest::kDataSegment, {{0.8f}, {1.0f}});
GUEST_CONST(be<f32>[2], MenuLabelScale, guest::kDataSegment, {{1.0f}, {1.0f}});

namespace {

constexpr u32 kMenuElementOffset = offsetof(SubScreenMenu, element);
constexpr u32 kSettingsRecordBytes = sizeof(GlobalGameRecord::optionRecord);
static_assert(kSettingsRecordBytes == 76);
static_assert(sizeof(GlobalGameRecord::optionRecord) == kSettingsRecordSize);

SubScreenMenu* SubScreenMenuAt(u32 menu) { return guest::View<SubScreenMenu>(menu); }
u32 MenuOf(u32 element) { return element - kMenuElementOffset; }
u32 ElementOf(u32 menu) { return menu + kMenuElementOffset; }
u32 FadeTween(u32 menu) { return menu + offsetof(SubScreenMenu, fadeTween); }

// The slot record, or nullptr without a layout or when the layout holds fewer slots.
SlotRecord* Slot(u32 menu, s32 index) {
  const u32 table = SubScreenMenuAt(menu)->slotTable;
  if (table == 0) return nullptr;
  const u32 record = SlotTable::RecordAt(table, index);
  return record != 0 ? guest::View<SlotRecord>(record) : nullptr;
}

void SetVisible(u32 menu, s32 index, bool visible) {
  if (SlotRecord* r = Slot(menu, index)) r->hidden = visible ? 0u : 1u;
}

// The records that show item k's label: its two text slots.
template <typename Fn>
void ForItemLabels(u32 menu, s32 k, Fn fn) {
  for (s32 index : {SubScreenMenu::kFirstTextSlotB + k, SubScreenMenu::kFirstTextSlotA + k}) {
    if (SlotRecord* r = Slot(menu, index)) fn(*r);
  }
}

void SetItemColour(u32 menu, s32 k, s32 entry) {
  const GlobalTableRecord* c = guest::View<GlobalTableRecord>(GetGlobalTableEntry(entry));
  const f32 scale = *MenuColourScale;
  f32 colour[4];
  for (u32 i = 0; i < 4; ++i) colour[i] = static_cast<f32>(static_cast<u32>(c->words[i])) * scale;
  ForItemLabels(menu, k, [&](SlotRecord& r) {
    for (u32 i = 0; i < 4; ++i) r.tint[i] = colour[i];
  });
}

s32 Current(u32 menu) { return SubScreenMenuAt(menu)->element.cursorA.position; }

s32 HelpText(u32 menu) {
  const s32 item = Current(menu);
  return item >= 0 && item < kMenuItemCount ? static_cast<s32>((*MenuItemHelpTexts)[item]) : -1;
}

// Stores alpha as the type record's alpha and draws its list; nothing for a layout without it.
void DrawFaded(u32 table, s32 element, f32 alpha) {
  if (element >= guest::View<SlotTable>(table)->typeRecordCount || guest::View<SlotTable>(table)->base.typeRecords == 0) {
    return;
  }
  const u32 type = guest::View<SlotTable>(table)->base.typeRecords + static_cast<u32>(element) * sizeof(SlotTypeRecord);
  guest::View<SlotTypeRecord>(type)->alphaScale = alpha;
  DrawElementList(table, element, 1, 0);
}

void DeleteSubScreen(u32 menu) {
  const u32 sub = SubScreenMenuAt(menu)->subScreen;
  if (sub == 0) return;
  SubScreenMenuAt(menu)->subScreen = 0;
  guest::CallVirtual<u32>(sub, StagedObject::kDeletingDestructorSlot, 1u);
}

}  // namespace

u32 SubScreenMenu::Construct(u32 menu, u32, u32 category, s32 player, u32, s32 initialItem) {
  StagedObject::Construct(menu, category);
  FrameworkElement::Construct(ElementOf(menu), category, player);
  SubScreenMenu* m = SubScreenMenuAt(menu);
  m->subScreen = 0;
  m->staged.base.classTable = SubScreenMenuTable.address();
  m->element.classTable = SubScreenMenuElementTable.address();
  Tween::Construct(FadeTween(menu), category);
  m = SubScreenMenuAt(menu);
  m->reserved0 = 0;
  m->player = player;
  for (auto& s : m->itemState) s = 0;
  m->forwardWord = 0;
  m->reserved1 = 0;
  m->reserved2 = 0;
  m->slotTable = GetLayoutSlot(0).layout;
  if (m->slotTable == 0) zix::InputLog().warn("Sub-screen menu {:08X}: layout slot 0 is empty, nothing is shown", menu);

  RefreshItemColours(menu);
  SelectItem(menu, kMenuItemCount, initialItem);
  const u32 table = SubScreenMenuAt(menu)->slotTable;
  if (table != 0) {
    for (s32 k = 0; k < kMenuItemCount; ++k) {
      const u32 text = (*MenuItemTexts)[k];
      const u32 next = (*MenuItemTexts)[k + 1];
      SlotTable::AssignResource2D(table, 2, kFirstTextSlotA + k, text);
      SlotTable::AssignResource2D(table, 3, kFirstTextSlotA + k, text);
      SlotTable::AssignResource2D(table, 1, kFirstTextSlotB + k, text);
      SlotTable::AssignResource2D(table, 2, kFirstTextSlotB + k, next);
    }
  }
  for (s32 i = 5; i <= 10; ++i) SetVisible(menu, i, true);
  for (s32 i = 14; i <= 19; ++i) SetVisible(menu, i, true);
  {
    ThreadHeapScope scope(GetLastHeapIndex());
    Tween::InitPresetA(FadeTween(menu));
    StagedObject::SetStage1(menu);
    HmclSetValue(kHmclActiveValue);
    ShowItemSlots(menu);
    ApplyItemLabelScales(menu);
  }
  return menu;
}

void SubScreenMenu::Destruct(u32 menu) {
  SubScreenMenu* m = SubScreenMenuAt(menu);
  m->staged.base.classTable = SubScreenMenuTable.address();
  m->element.classTable = SubScreenMenuElementTable.address();
  const u32 settings = GetSaveDataExtra() + offsetof(SaveDataBBlock, settings);
  const u32 record = GetGlobalGameRecord() + offsetof(GlobalGameRecord, optionRecord);
  for (u32 i = 0; i < kSettingsRecordBytes; ++i) guest::Store8(record + i, guest::Load8(settings + i));
  if (SubScreenMenuAt(menu)->slotTable != 0) SlotTable::ResetSlotFields(SubScreenMenuAt(menu)->slotTable);
  DeleteSubScreen(menu);
  Tween::Destruct(FadeTween(menu));
  FrameworkElement::Destruct(ElementOf(menu));
  StagedObject::Destruct(menu);
}

u32 SubScreenMenu::DeletingDestructor(u32 menu, u32 flags) {
  Destruct(menu);
  if ((flags & 1) != 0) FreeHeapBlock(menu, 1);
  return menu;
}

void SubScreenMenu::Update(u32 menu) {
  RefreshItemColours(menu);
  const u32 sub = SubScreenMenuAt(menu)->subScreen;
  if (sub != 0 && guest::CallVirtual<u32>(sub, StagedObject::kIsFinishedSlot) != 0) {
    // The outcome is the sub-screen's business; asking lets it settle before it is deleted.
    if (guest::CallVirtual<u32>(sub, kSubScreenFirstOutcomeSlot) == 0) {
      guest::CallVirtual<u32>(sub, kSubScreenSecondOutcomeSlot);
    }
    DeleteSubScreen(menu);
    guest::CallVirtual<void>(menu, kAfterSubScreenSlot);
    HmclSetValue(kHmclActiveValue);
    AssignItemHelpText(menu, 1);
    ResetItemHighlight(menu);
  }
  StagedObject::DispatchStateMethod(menu);
}

void SubScreenMenu::Draw(u32 menu) {
  const u32 r = *RenderStateBlockInstance;
  if (r == 0) return;
  const u32 state6 = GetRenderState6(r);
  const u32 state7 = GetRenderState7(r);
  SetRenderState6(r, 0);
  SetRenderState7(r, 0);
  const f32 alpha = guest::View<Tween>(FadeTween(menu))->parameters.value * static_cast<f32>(*MenuAlphaScale);
  if (alpha > 0.0f) {
    const u32 table = SubScreenMenuAt(menu)->slotTable;
    if (table != 0) {
      DrawFaded(table, kFadedElementA, alpha);
      DrawFaded(table, kFadedElementB, alpha);
    }
    const u32 sub = SubScreenMenuAt(menu)->subScreen;
    if (sub != 0) guest::CallVirtual<void>(sub, kDrawSlot);
  }
  SetRenderState7(*RenderStateBlockInstance, state7);
  SetRenderState6(*RenderStateBlockInstance, state6);
}

void SubScreenMenu::Activate(u32 menu) {
  ThreadHeapScope scope(GetLastHeapIndex());
  Tween::InitPresetA(FadeTween(menu));
  StagedObject::SetStage1(menu);
  HmclSetValue(kHmclActiveValue);
  ShowItemSlots(menu);
  ApplyItemLabelScales(menu);
}

void SubScreenMenu::Close(u32 menu) {
  guest::CallVirtual<void>(ElementOf(menu), FrameworkElement::kOwnerOperationASlot);
  Tween::InitPresetB(FadeTween(menu));
  StagedObject::SetStage4(menu);
  HmclResetSlots();
  HmclSetValue(kHmclClosedValue);
}

s32 SubScreenMenu::CurrentItem(u32 menu) { return Current(menu); }
void SubScreenMenu::AfterConfirm(u32) {}
void SubScreenMenu::AfterSubScreen(u32) {}

void SubScreenMenu::DispatchInput(u32 element) {
  NavigateItems(element);
  FrameworkElement::DispatchInput(element);
}

void SubScreenMenu::NavigateItems(u32 element) {
  FrameworkElement* e = guest::View<FrameworkElement>(element);
  const u32 mode = e->navigationMode;
  if (mode >= kNavigationRowCount || e->cursorA.enabled == 0 || e->cursorA.count == 0) return;
  const auto& row = (*NavigationTable)[mode];
  const u32 pressed = e->pressed;
  const s32 count = e->cursorA.count;
  u32 moved = 0;
  if ((pressed & row[0]) != 0) {
    const s32 before = e->cursorA.position;
    e->cursorA.position = before <= 0 ? count - 1 : before - 1;
    if (e->cursorA.position != before) {
      FrameworkElement::NotifyInputBitCategory(element, kInputUp, 0);
      moved |= 1;
    }
  }
  e = guest::View<FrameworkElement>(element);
  if ((pressed & row[2]) != 0) {
    const s32 before = e->cursorA.position;
    e->cursorA.position = before >= count - 1 ? 0 : before + 1;
    if (e->cursorA.position != before) {
      FrameworkElement::NotifyInputBitCategory(element, kInputDown, 0);
      moved |= 2;
    }
  }
  e = guest::View<FrameworkElement>(element);
  e->moved = e->moved | moved;
  if (moved != 0) guest::CallVirtual<void>(element, FrameworkElement::kOnCursorMovedSlot);
}

void SubScreenMenu::OnItemCursorMoved(u32 element) {
  const u32 menu = MenuOf(element);
  ShowItemSlots(menu);
  HmclAssignResource(HelpText(menu), 1);
}

u32 SubScreenMenu::CanConfirm(u32) { return 1; }

void SubScreenMenu::OnConfirm(u32 element) {
  const u32 menu = MenuOf(element);
  HighlightCurrentItem(menu);
  const s32 item = Current(menu);
  if (item >= 0 && item < kMenuItemCount) {
    DeleteSubScreen(menu);
    zix::InputLog().info("Sub-screen menu {:08X}: item {} has no sub-screen to open yet", menu, item);
  }
  guest::CallVirtual<void>(menu, kAfterConfirmSlot);
  // With nothing opened there is nobody to hand input back later.
  if (SubScreenMenuAt(menu)->subScreen == 0) ResetItemHighlight(menu);
}

void SubScreenMenu::SelectItem(u32 menu, s32 count, s32 index) {
  SubScreenMenuAt(menu)->element.cursorA = ElementCursor{{index}, {count}, {1}, {1}};
  HmclAssignResource(HelpText(menu), 0);
}

void SubScreenMenu::ShowItemSlots(u32 menu) {
  for (s32 k = 0; k < kMenuItemCount; ++k) SetVisible(menu, kFirstItemSlot + k, true);
  SetVisible(menu, kFirstItemSlot + Current(menu), false);
}

void SubScreenMenu::RefreshItemColours(u32 menu) {
  if (SubScreenMenuAt(menu)->subScreen != 0) return;
  for (auto& s : SubScreenMenuAt(menu)->itemState) s = 0;
  for (s32 k = 0; k < kMenuItemCount; ++k) SetItemColour(menu, k, kItemColourEntry);
}

void SubScreenMenu::HighlightCurrentItem(u32 menu) {
  SubScreenMenuAt(menu)->element.inputState = 0;
  const s32 current = Current(menu);
  for (s32 k = 0; k < kMenuItemCount; ++k) {
    SetVisible(menu, kFirstItemSlot + k, true);
    SetItemColour(menu, k, k == current ? kItemColourEntry : kHighlightColourEntry);
  }
}

void SubScreenMenu::ResetItemHighlight(u32 menu) {
  SubScreenMenuAt(menu)->element.inputState = 1;
  for (s32 k = 0; k < kMenuItemCount; ++k) SetItemColour(menu, k, kItemColourEntry);
  ShowItemSlots(menu);
  RefreshItemColours(menu);
}

void SubScreenMenu::ApplyItemLabelScales(u32 menu) {
  for (s32 k = 0; k < kMenuItemCount; ++k) {
    const SlotRecord* label = Slot(menu, kFirstTextSlotB + k);
    const u32 text = label != nullptr ? static_cast<u32>(label->text) : 0u;
    const bool marked = text != 0 && console::crt::strstr(text, MenuLabelMarker.address()) != 0;
    const auto& pair = marked ? *MenuMarkedLabelScale : *MenuLabelScale;
    ForItemLabels(menu, k, [&](SlotRecord& r) {
      r.scaleX = pair[0];
      r.scaleY = pair[1];
    });
  }
}

void SubScreenMenu::AssignItemHelpText(u32 menu, s32 value) { HmclAssignResource(HelpText(menu), value); }

GUEST_FUNCTION(0x82412898, SubScreenMenu::Construct);
GUEST_FUNCTION_AUTO(SubScreenMenu::DeletingDestructor);
GUEST_FUNCTION_AUTO(SubScreenMenu::Update);
GUEST_FUNCTION_AUTO(SubScreenMenu::Draw);
GUEST_FUNCTION_AUTO(SubScreenMenu::Activate);
GUEST_FUNCTION_AUTO(SubScreenMenu::Close);
GUEST_FUNCTION_AUTO(SubScreenMenu::CurrentItem);
GUEST_FUNCTION_AUTO(SubScreenMenu::AfterConfirm);
GUEST_FUNCTION_AUTO(SubScreenMenu::AfterSubScreen);
GUEST_FUNCTION_AUTO(SubScreenMenu::DispatchInput);
GUEST_FUNCTION_AUTO(SubScreenMenu::OnItemCursorMoved);
GUEST_FUNCTION_AUTO(SubScreenMenu::CanConfirm);
GUEST_FUNCTION_AUTO(SubScreenMenu::OnConfirm);

GUEST_CLASS_TABLE(SubScreenMenuTable,
                  {SubScreenMenu::DeletingDestructor, SubScreenMenu::Update, StagedObject::SetStage1,
                   StagedObject::SetStage2, StagedObject::OnStage, StagedObject::OnStage, StagedObject::OnStage,
                   StagedObject::OnStage, StagedObject::OnStage, StagedObject::IsFinished, StagedObject::SetStage3,
                   StagedObject::SetStage4, StagedObject::OnStage, StagedObject::OnStage,
                   StagedObject::OnStage, StagedObject::OnStage, StagedObject::OnStage, StagedObject::OnStage,
                   StagedObject::OnStage, StagedObject::OnStage, StagedObject::OnStageChange, SubScreenMenu::Draw,
                   SubScreenMenu::Activate, SubScreenMenu::Close, SubScreenMenu::CurrentItem,
                   SubScreenMenu::AfterConfirm, SubScreenMenu::AfterSubScreen});
GUEST_CLASS_TABLE(SubScreenMenuElementTable,
                  {BASE_ADJUSTOR(kMenuElementOffset, SubScreenMenu::DeletingDestructor), FrameworkElement::PollInput,
                   SubScreenMenu::DispatchInput, FrameworkElement::DoNothing, FrameworkElement::DoNothing,
                   FrameworkElement::DoNothing, FrameworkElement::DoNothingWithCode,
                   FrameworkElement::DoNothingWithCode, FrameworkElement::DoNothing, FrameworkElement::DoNothing,
                   FrameworkElement::DoNothing, FrameworkElement::DoNothing, FrameworkElement::DoNothing,
                   FrameworkElement::DoNothing, FrameworkElement::DoNothing, FrameworkElement::DoNothing,
                   FrameworkElement::DoNothing, FrameworkElement::DoNothing, SubScreenMenu::OnConfirm,
                   FrameworkElement::DoNothing, SubScreenMenu::OnItemCursorMoved, FrameworkElement::Allow,
                   FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow,
                   FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow,
                   FrameworkElement::Allow, SubScreenMenu::CanConfirm, FrameworkElement::Allow,
                   FrameworkElement::Refuse});

}  // namespace game
