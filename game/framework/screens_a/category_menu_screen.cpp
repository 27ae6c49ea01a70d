#include "game/framework/screens_a/category_menu_screen.h"

#include <cstddef>

#include "game/core/heap.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/flow/hmcl.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/framework/family_a/family_a_constants.h"
#include "game/framework/family_a/screen_create_params.h"
#include "game/framework/family_a/screen_object_context.h"
#include "game/framework/family_h/shared_operations.h"
#include "game/framework/slots/slot_table.h"
#include "game/save/progress_model.h"
#include "game/system/global_table.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Frames, labels and texts of the seven main-page items and of the sub-page items. The slots lie in a
// range of their own (400..486) of the family's shared layout, so the menu touches no slot another
// menu screen uses; the text ids follow the menu's static texts 13620 and 13626. Items 5 and 6 have
// a single frame.
GUEST_CONST(CategoryMenuItem[kCategoryMenuItemCount], CategoryMenuItems, guest::kDataSegment,
            {{{400}, {410}, {420}, {430}, {440}, {450}, {13600}, {13610}},
              {{401}, {411}, {421}, {431}, {441}, {451}, {13601}, {13611}},
              {{402}, {412}, {422}, {432}, {442}, {452}, {13602}, {13612}},
              {{403}, {413}, {423}, {433}, {443}, {453}, {13603}, {13613}},
              {{404}, {414}, {424}, {434}, {444}, {454}, {13604}, {13614}},
              {{405}, {415}, {-1}, {435}, {445}, {455}, {13605}, {13615}},
              {{406}, {416}, {-1}, {436}, {446}, {456}, {13606}, {13616}}});
GUEST_CONST(CategoryMenuSubItem[kCategorySubItemCount], CategoryMenuSubItems, guest::kDataSegment,
            {{{460}, {470}, {480}, {13640}, {13660}},
              {{461}, {471}, {481}, {13641}, {13661}},
              {{462}, {472}, {482}, {13642}, {13662}},
              {{463}, {473}, {483}, {13643}, {13663}},
              {{464}, {474}, {484}, {13644}, {13664}},
              {{465}, {475}, {485}, {13645}, {13665}},
              {{466}, {476}, {486}, {13646}, {13666}}});
GUEST_CONST(be<u32>[kCategorySubPageCount + 1], CategoryMenuPageItemCounts, guest::kDataSegment,
            {{7}, {2}, {2}, {3}});
GUEST_CONST(be<u32>[kCategorySubPageCount + 1], CategoryMenuPageFirstSubItem, guest::kDataSegment,
            {{0}, {0}, {2}, {4}});
GUEST_CONST(be<u32>[kCategorySubPageCount], CategoryMenuPageOpeners, guest::kDataSegment, {{2}, {3}, {5}});
GUEST_CONST(CategoryMenuRoute[kCategoryMenuItemCount], CategoryMenuMainRoutes, guest::kDataSegment,
            {{{0}, {2}, {3}},
              {{0}, {3}, {1}},
              {{1}, {0}, {-1}},
              {{2}, {0}, {-1}},
              {{0}, {4}, {2}},
              {{3}, {0}, {-1}},
              {{0}, {19}, {-1}}});
GUEST_CONST(CategoryMenuRoute[kCategorySubItemCount], CategoryMenuSubRoutes, guest::kDataSegment,
            {{{0}, {6}, {5}},
              {{0}, {5}, {4}},
              {{0}, {8}, {7}},
              {{0}, {7}, {6}},
              {{0}, {11}, {8}},
              {{0}, {13}, {10}},
              {{0}, {12}, {9}}});
GUEST_CONST(be<u32>[3], CategoryMenuStaticTexts, guest::kDataSegment, {{13620}, {13620}, {13626}});

namespace {

using CMS = CategoryMenuScreen;

constexpr s32 kStaticTextSlots[3] = {27, 28, 29};

CategoryMenuScreen* CategoryMenuScreenAt(u32 screen) { return guest::View<CategoryMenuScreen>(screen); }
u32 ScreenOf(u32 element) { return element - kElementOffset; }
FrameworkElement& Element(u32 screen) { return CategoryMenuScreenAt(screen)->base.base.element; }
s32 Focus(u32 screen) { return Element(screen).cursorA.position; }
s32 Row(u32 screen) { return CategoryMenuScreenAt(screen)->base.typeId; }

// The menu's screen-memory words; none without the context.
s32 Param(u32 screen, s32 column) {
  const u32 context = *ScreenObjectContextInstance;
  return context != 0 ? ScreenObjectContext::GetScreenMemory(context, Row(screen), column) : 0;
}
void SetParam(u32 screen, s32 column, s32 value) {
  const u32 context = *ScreenObjectContextInstance;
  if (context != 0) ScreenObjectContext::SetScreenMemory(context, Row(screen), column, value);
}

SlotRecord* MenuSlot(u32 screen, s32 slot) {
  const u32 record = ScreenObject::SlotRecordAt(screen, slot);
  return record != 0 ? guest::View<SlotRecord>(record) : nullptr;
}

void SetMenuSlotHidden(u32 screen, s32 slot, bool hidden) {
  if (SlotRecord* r = MenuSlot(screen, slot)) r->hidden = hidden ? 1u : 0u;
}

struct Rgb {
  s32 r, g, b;
};

void SetTint(u32 screen, s32 slot, const Rgb& c) {
  SlotRecord* r = MenuSlot(screen, slot);
  if (r == nullptr) return;
  const f32 scale = *FamilyAColourScale;
  r->tint[0] = static_cast<f32>(c.r) * scale;
  r->tint[1] = static_cast<f32>(c.g) * scale;
  r->tint[2] = static_cast<f32>(c.b) * scale;
}

Rgb TableColour(s32 entry) {
  const GlobalTableRecord* c = guest::View<GlobalTableRecord>(GetGlobalTableEntry(entry));
  return {static_cast<s32>(static_cast<u32>(c->words[0])), static_cast<s32>(static_cast<u32>(c->words[1])),
          static_cast<s32>(static_cast<u32>(c->words[2]))};
}

void ShowLabel(u32 screen, s32 slot, u32 textId) {
  SetMenuSlotHidden(screen, slot, false);
  const u32 table = CategoryMenuScreenAt(screen)->base.slotTable;
  if (table != 0 && MenuSlot(screen, slot) != nullptr) SlotTable::AssignResource(table, slot, textId);
}

// The route of (page, item), nullptr beyond the page's items or for a page above 3.
const CategoryMenuRoute* RouteOf(u32 page, s32 item) {
  if (page > kCategorySubPageCount || item < 0 || static_cast<u32>(item) >= (*CategoryMenuPageItemCounts)[page]) {
    return nullptr;
  }
  if (page == 0) return &(*CategoryMenuMainRoutes)[item];
  return &(*CategoryMenuSubRoutes)[(*CategoryMenuPageFirstSubItem)[page] + static_cast<u32>(item)];
}

void LeaveForward(u32 screen, s32 type) {
  ScreenCreateParams& next = CategoryMenuScreenAt(screen)->base.nextParams;
  next.Set(ScreenCreateParams::kType, type);
  next.Set(ScreenCreateParams::kLeavingBack, 0);
  guest::CallVirtual<void>(screen, ScreenObject::kEnterNextSlot);
}

}  // namespace

u32 CategoryMenuScreen::Construct(u32 screen, u32 params) {
  ScreenObject::Construct(screen, params);
  ScreenObject::InstallTables(screen, CategoryMenuScreenTable.address(), CategoryMenuScreenElementTable.address(),
                              CategoryMenuScreenSecondaryTable.address());
  CategoryMenuScreen* m = CategoryMenuScreenAt(screen);
  for (auto& s : m->itemState) s = CategoryMenuItemState{{1}, {0}};
  m->page = 0;
  m->base.base.element.cueMask = m->base.base.element.cueMask | kExtraScreenInput;
  m->base.createParams.Set(ScreenCreateParams::kScreenCode, static_cast<s32>(kCategoryMenuScreenCode));

  OpenPage(screen, static_cast<u32>(Param(screen, kOpenPageColumn)), 0);
  TweenArray::Start(PulseOf(screen), 0, *FamilyAPulseStart, *FamilyAPulseEnd, static_cast<s32>(kPulseSteps));
  BuildStaticSlots(screen);
  Element(screen).inputState = 0;
  ApplyHmclAlternateSelection();

  const u32 context = *ScreenObjectContextInstance;
  if (context != 0 && guest::View<ScreenObjectContext>(context)->contextMode == 1) {
    // The hint is shown once, to a player with a single build.
    if (guest::View<ScreenObjectContext>(context)->valueA == 0 && CountUsedSaveSlots() == 1) {
      guest::View<ScreenObjectContext>(context)->valueA = 1;
      ShowRequestMessage(screen, kHintMessage, 0, kHintMessageKind);
    }
    guest::View<ScreenObjectContext>(*ScreenObjectContextInstance)->valueB = 1;
  }
  return screen;
}

void CategoryMenuScreen::Destruct(u32 screen) {
  ScreenObject::InstallTables(screen, CategoryMenuScreenTable.address(), CategoryMenuScreenElementTable.address(),
                              CategoryMenuScreenSecondaryTable.address());
  SetParam(screen, kOpenPageColumn, static_cast<s32>(static_cast<u32>(CategoryMenuScreenAt(screen)->page)));
  HmclSelectDefault();
  ScreenObject::Destruct(screen);
}

u32 CategoryMenuScreen::DeletingDestructor(u32 screen, u32 flags) {
  Destruct(screen);
  if ((flags & 1) != 0) FreeHeapBlock(screen, 1);
  return screen;
}

void CategoryMenuScreen::OpenPage(u32 screen, u32 page, u32 describeArg) {
  CategoryMenuScreenAt(screen)->page = page;
  if (page <= kCategorySubPageCount) {
    Element(screen).cursorA = ElementCursor{{Param(screen, static_cast<s32>(page))},
                                            {static_cast<s32>((*CategoryMenuPageItemCounts)[page])}, {1}, {1}};
  } else {
    Element(screen).cursorA = ElementCursor{{0}, {0}, {1}, {1}};
  }
  DescribeFocused(screen, describeArg);
}

void CategoryMenuScreen::DescribeFocused(u32 screen, u32 describeArg) {
  const u32 page = CategoryMenuScreenAt(screen)->page;
  const s32 focus = Focus(screen);
  if (page > kCategorySubPageCount || focus < 0 || static_cast<u32>(focus) >= (*CategoryMenuPageItemCounts)[page]) {
    return;
  }
  const u32 text = page == 0 ? static_cast<u32>((*CategoryMenuItems)[focus].descriptionId)
                             : static_cast<u32>(
                                   (*CategoryMenuSubItems)[(*CategoryMenuPageFirstSubItem)[page] + static_cast<u32>(focus)]
                                       .descriptionId);
  HmclAssignResource(static_cast<s32>(text), static_cast<s32>(describeArg));
}

void CategoryMenuScreen::BuildStaticSlots(u32 screen) {
  const u32 table = CategoryMenuScreenAt(screen)->base.slotTable;
  if (table != 0) {
    for (u32 i = 0; i < 3; ++i) {
      if (MenuSlot(screen, kStaticTextSlots[i]) != nullptr) {
        SlotTable::AssignResource(table, kStaticTextSlots[i], (*CategoryMenuStaticTexts)[i]);
      }
    }
  }
  RefreshWithPanels(screen);
}

void CategoryMenuScreen::RefreshWithPanels(u32 screen) {
  const u32 table = CategoryMenuScreenAt(screen)->base.slotTable;
  if (table != 0) {
    const SlotTable* t = guest::View<SlotTable>(table);
    for (u32 p = 1; p <= kCategorySubPageCount; ++p) {
      const s32 type = kFirstPanelType + static_cast<s32>(p) - 1;
      if (t->base.typeRecords == 0 || type >= t->typeRecordCount) continue;
      guest::View<SlotTypeRecord>(t->base.typeRecords + static_cast<u32>(type) * sizeof(SlotTypeRecord))->hidden =
          CategoryMenuScreenAt(screen)->page == p ? 0u : 1u;
    }
  }
  RefreshDisplay(screen);
}

void CategoryMenuScreen::RefreshDisplay(u32 screen) {
  const Rgb enabled = TableColour(kEnabledColourEntry);
  const Rgb disabled = TableColour(kDisabledColourEntry);
  const s32 pulse = TweenArray::GetValueAsInt(PulseOf(screen), 0);
  const Rgb pulseColour{pulse, pulse, pulse};
  const Rgb white{255, 255, 255};
  const u32 page = CategoryMenuScreenAt(screen)->page;
  const s32 focus = Focus(screen);

  for (s32 k = 0; k < static_cast<s32>(kCategoryMenuItemCount); ++k)
    CategoryMenuScreenAt(screen)->itemState[k].focused = k == focus ? 1u : 0u;

  const bool subPage = page >= 1 && page <= kCategorySubPageCount;
  for (s32 k = 0; k < static_cast<s32>(kCategoryMenuItemCount); ++k) {
    const CategoryMenuItem& item = (*CategoryMenuItems)[k];
    bool lit;
    Rgb frame;
    bool labelOn;
    if (page == 0) {
      lit = CategoryMenuScreenAt(screen)->itemState[k].focused != 0;
      frame = pulseColour;
      labelOn = CategoryMenuScreenAt(screen)->itemState[k].enabled != 0;
    } else {
      // A sub-page keeps its opener lit in white; a page above 3 lights nothing.
      lit = subPage && static_cast<u32>(k) == (*CategoryMenuPageOpeners)[page - 1];
      frame = white;
      labelOn = lit;
    }
    SetMenuSlotHidden(screen, item.normalSlot, lit);
    SetMenuSlotHidden(screen, item.focusSlot, !lit);
    SetTint(screen, item.focusSlot, frame);
    if (item.normalSlot2 != -1) SetMenuSlotHidden(screen, item.normalSlot2, lit);
    SetMenuSlotHidden(screen, item.focusSlot2, !lit);
    for (s32 label : {static_cast<s32>(item.labelSlot), static_cast<s32>(item.labelSlot2)}) {
      ShowLabel(screen, label, item.labelId);
      SetTint(screen, label, labelOn ? enabled : disabled);
    }
  }

  if (subPage) {
    const u32 first = (*CategoryMenuPageFirstSubItem)[page];
    const u32 count = (*CategoryMenuPageItemCounts)[page];
    for (u32 k = 0; k < count; ++k) {
      const CategoryMenuSubItem& item = (*CategoryMenuSubItems)[first + k];
      const bool focused = static_cast<s32>(k) == focus;
      SetMenuSlotHidden(screen, item.normalSlot, focused);
      SetMenuSlotHidden(screen, item.focusSlot, !focused);
      SetTint(screen, item.focusSlot, pulseColour);
      ShowLabel(screen, item.labelSlot, item.labelId);
    }
  }
}

void CategoryMenuScreen::Activate(u32 screen) {
  RefreshWithPanels(screen);
  ScreenObject::StepFinishedFade(screen);
}

// While the assembly objects are busy the menu neither refreshes nor moves on.
void CategoryMenuScreen::Resume(u32 screen) {
  if (CheckAssemblyObjectsState() == 0) return;
  RefreshWithPanels(screen);
  ScreenObject::StepFinishedFade(screen);
}

void CategoryMenuScreen::Update(u32 screen) {
  RefreshWithPanels(screen);
  if (GameOwner::HasNotice() != 0) guest::CallVirtual<void>(screen, ScreenObject::kOnOwnerStateSlot);
  ScreenObject::StepFrame(screen);
}

void CategoryMenuScreen::Advance(u32 screen) {
  RefreshWithPanels(screen);
  ScreenObject::AdvanceClose(screen);
}

void CategoryMenuScreen::RefreshRows(u32 screen) { RefreshWithPanels(screen); }

void CategoryMenuScreen::OnCursorMoved(u32 element) {
  ScreenObject::StepPulse(element);
  DescribeFocused(ScreenOf(element), 1);
}

u32 CategoryMenuScreen::CanAccept(u32 element) {
  const u32 screen = ScreenOf(element);
  if (CategoryMenuScreenAt(screen)->page == 0) {
    const s32 focus = Focus(screen);
    // A focus outside the items names no item that could be enabled.
    if (focus < 0 || focus >= static_cast<s32>(kCategoryMenuItemCount) ||
        CategoryMenuScreenAt(screen)->itemState[focus].enabled == 0) {
      return 0;
    }
  }
  return CheckAssemblyObjectsState() != 0 ? 1 : 0;
}

void CategoryMenuScreen::OnAccept(u32 element) {
  const u32 screen = ScreenOf(element);
  const u32 page = CategoryMenuScreenAt(screen)->page;
  if (page > kCategorySubPageCount) return;
  const s32 focus = Focus(screen);
  SetParam(screen, static_cast<s32>(page), focus);
  const CategoryMenuRoute* route = RouteOf(page, focus);
  if (route == nullptr) return;
  if (route->opensPage != 0) {
    OpenPage(screen, static_cast<u32>(static_cast<s32>(route->opensPage)), 1);
    return;
  }
  if (route->key != -1) {
    const u32 context = *ScreenObjectContextInstance;
    if (context != 0) {
      SelectionRecord selection = ScreenObjectContext::ReadSelection(context);
      selection.words[SelectionRecord::kCategory] = route->key;
      ScreenObjectContext::WriteSelection(context, selection);
    }
  }
  LeaveForward(screen, route->screenType);
}

void CategoryMenuScreen::OnBack(u32 element) {
  const u32 screen = ScreenOf(element);
  const u32 page = CategoryMenuScreenAt(screen)->page;
  if (page == 0) {
    ScreenCreateParams& next = CategoryMenuScreenAt(screen)->base.nextParams;
    next.Set(ScreenCreateParams::kLeavingBack, 1);
    next.Set(ScreenCreateParams::kType, kNoScreenType);
    guest::CallVirtual<void>(screen, ScreenObject::kEnterPreviousSlot);
    HmclResetSlots();
  } else if (page <= kCategorySubPageCount) {
    SetParam(screen, static_cast<s32>(page), Focus(screen));
    OpenPage(screen, 0, 1);
  }
}

void CategoryMenuScreen::OnExtraScreen(u32 element) { LeaveForward(ScreenOf(element), kExtraScreenType); }

GUEST_FUNCTION_AUTO(CategoryMenuScreen::Construct);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::DeletingDestructor);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::Activate);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::Resume);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::Update);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::Advance);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::RefreshRows);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::OnCursorMoved);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::CanAccept);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::OnAccept);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::OnBack);
GUEST_FUNCTION_AUTO(CategoryMenuScreen::OnExtraScreen);

using SO = ScreenObject;
using FE = FrameworkElement;
using Secondary = RegisteredObjectSecondary;

GUEST_CLASS_TABLE_DERIVED(CategoryMenuScreenTable, ScreenObjectTable, SO::kSlotCount,
                          {{SO::kDeletingDestructorSlot, CMS::DeletingDestructor},
                           {SO::kActivateSlot, CMS::Activate},
                           {SO::kUpdateSlot, CMS::Update},
                           {SO::kAdvanceSlot, CMS::Advance},
                           {SO::kAdvanceBackSlot, CMS::Advance},
                           {SO::kResumeSlot, CMS::Resume},
                           {SO::kRefreshRowsSlot, CMS::RefreshRows}});

// Accept and back are the family's input actions; the extra screen takes the input whose feedback
// sound the menu turns on.
GUEST_CLASS_TABLE_DERIVED(CategoryMenuScreenElementTable, ScreenObjectElementTable, FE::kSlotCount,
                          {{FE::kDeletingDestructorSlot, BASE_ADJUSTOR(kElementOffset, CMS::DeletingDestructor)},
                           {FE::kFirstInputActionSlot + CMS::kExtraScreenAction, CMS::OnExtraScreen},
                           {FE::kFirstInputActionSlot + SO::kAcceptAction, CMS::OnAccept},
                           {FE::kFirstInputActionSlot + SO::kBackAction, CMS::OnBack},
                           {FE::kOnCursorMovedSlot, CMS::OnCursorMoved},
                           {FE::kFirstIsInputAllowedSlot + SO::kAcceptAction, CMS::CanAccept}});

GUEST_CLASS_TABLE_DERIVED(CategoryMenuScreenSecondaryTable, ScreenObjectSecondaryTable, Secondary::kSlotCount,
                          {{Secondary::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(kSecondaryOffset, CMS::DeletingDestructor)}});

}  // namespace game
