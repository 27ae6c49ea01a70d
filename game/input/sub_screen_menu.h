// The three-item sub-screen menu: a framework screen object showing a vertical menu of three items
// in the 2-D screen layout (layout slot 0). Confirming an item opens the sub-screen that belongs to
// it; while one is open the menu takes no input, polls it each frame and draws it, and when it
// reports finished the menu deletes it and takes input again. The menu fades in and out with its
// tween and keeps the selected item's help text in the HMCl component.
//
// A sub-screen is any staged object that answers, through its class table: slot 0 the deleting
// destructor, slot 9 finished, slots 12 and 13 its two outcomes, slot 21 its draw.
#pragma once

#include "game/framework/core/framework_element.h"
#include "game/framework/core/framework_object.h"
#include "game/framework/core/tween.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr s32 kMenuItemCount = 3;

struct SubScreenMenu {
  /*0x000*/ StagedObject staged;
  /*0x01C*/ FrameworkElement element;  // cursorA is the item cursor
  /*0x100*/ be<u32> subScreen;         // 0 while none is open
  /*0x104*/ be<u32> slotTable;         // SlotTable, 0 when layout slot 0 was empty
  /*0x108*/ Tween fadeTween;
  /*0x138*/ be<s32> reserved0;
  /*0x13C*/ be<s32> player;
  /*0x140*/ be<s32> itemState[kMenuItemCount];  // always 0: no item is ever refused
  /*0x14C*/ be<s32> forwardWord;
  /*0x150*/ be<s32> reserved1;
  /*0x154*/ be<s32> reserved2;

  // Slots of the staged part's table beyond StagedObject's.
  static constexpr u32 kDrawSlot = 21;
  static constexpr u32 kActivateSlot = 22;
  static constexpr u32 kCloseSlot = 23;
  static constexpr u32 kCurrentItemSlot = 24;
  static constexpr u32 kAfterConfirmSlot = 25;
  static constexpr u32 kAfterSubScreenSlot = 26;
  // The sub-screen's outcome queries.
  static constexpr u32 kSubScreenFirstOutcomeSlot = 12;
  static constexpr u32 kSubScreenSecondOutcomeSlot = 13;
  // The element's input handler that confirms the current item (the same button the keyboard
  // presses its selected key with).
  static constexpr u32 kConfirmHandler = 10;

  // Layout slots and elements.
  static constexpr s32 kFirstItemSlot = 11;
  static constexpr s32 kFirstTextSlotA = 128;  // item k on pages 2 and 3
  static constexpr s32 kFirstTextSlotB = 119;  // item k on page 1, item k + 1 on page 2
  static constexpr s32 kFadedElementA = 384;
  static constexpr s32 kFadedElementB = 391;
  static constexpr s32 kHmclActiveValue = 9;
  static constexpr s32 kHmclClosedValue = 0;
  static constexpr s32 kItemColourEntry = 0;
  static constexpr s32 kHighlightColourEntry = 2;

  static u32 Construct(u32 menu, u32 heap, u32 category, s32 player, u32 ignored, s32 initialItem);
  static void Destruct(u32 menu);
  static u32 DeletingDestructor(u32 menu, u32 flags);

  // The object's operations.
  static void Update(u32 menu);
  static void Draw(u32 menu);
  static void Activate(u32 menu);
  static void Close(u32 menu);
  static s32 CurrentItem(u32 menu);
  static void AfterConfirm(u32 menu);
  static void AfterSubScreen(u32 menu);

  // The element part's operations (they take the element part).
  static void DispatchInput(u32 element);
  static void NavigateItems(u32 element);
  static void OnItemCursorMoved(u32 element);
  static u32 CanConfirm(u32 element);
  static void OnConfirm(u32 element);

  static void SelectItem(u32 menu, s32 count, s32 index);
  static void ShowItemSlots(u32 menu);
  static void RefreshItemColours(u32 menu);
  static void HighlightCurrentItem(u32 menu);
  static void ResetItemHighlight(u32 menu);
  static void ApplyItemLabelScales(u32 menu);
  static void AssignItemHelpText(u32 menu, s32 value);
};
GUEST_OFFSET(SubScreenMenu, element, 0x1C);
GUEST_OFFSET(SubScreenMenu, subScreen, 0x100);
GUEST_OFFSET(SubScreenMenu, fadeTween, 0x108);
GUEST_OFFSET(SubScreenMenu, itemState, 0x140);
GUEST_SIZE(SubScreenMenu, 344);

extern guest::ClassTable SubScreenMenuTable;
extern guest::ClassTable SubScreenMenuElementTable;

// The four item texts (string identifiers); item k's second page shows text k + 1.
extern guest::Constant<be<u32>[kMenuItemCount + 1]> MenuItemTexts;
extern guest::Constant<be<s32>[kMenuItemCount]> MenuItemHelpTexts;
extern guest::Constant<be<f32>> MenuColourScale;
extern guest::Constant<be<f32>> MenuAlphaScale;
extern guest::Constant<char[4]> MenuLabelMarker;
extern guest::Constant<be<f32>[2]> MenuMarkedLabelScale;
extern guest::Constant<be<f32>[2]> MenuLabelScale;

}  // namespace game
