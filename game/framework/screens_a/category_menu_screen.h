// The category menu of the customisation menus (screen type 1): a main page of seven equipment
// categories and three sub-pages. Choosing a category writes its key into the shared selection words
// and leaves forward to that category's screen; three main-page items open a sub-page instead. The
// focus of every page and the open page are kept in the screen memory, so they survive leaving the
// menu and building it again.
//
// The focus and the item count of the open page are the element's cursorA, which keeps wrap and
// enabled at 1: the focus wraps at both ends.
#pragma once

#include "game/framework/family_a/screen_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kCategoryMenuItemCount = 7;
inline constexpr u32 kCategorySubPageCount = 3;
inline constexpr u32 kCategorySubItemCount = 7;  // 2 + 2 + 3
inline constexpr u32 kCategoryMenuScreenCode = 140;

struct CategoryMenuItemState {
  /*0x00*/ be<u32> enabled;  // 1 from construction on
  /*0x04*/ be<u32> focused;  // rewritten by every refresh
};
GUEST_SIZE(CategoryMenuItemState, 8);

// A main-page item: its frames (normal and focused, a second pair where normalSlot2 is not -1), its
// two labels and its texts.
struct CategoryMenuItem {
  /*0x00*/ be<s32> normalSlot;
  /*0x04*/ be<s32> focusSlot;
  /*0x08*/ be<s32> normalSlot2;  // -1: none
  /*0x0C*/ be<s32> focusSlot2;
  /*0x10*/ be<s32> labelSlot;
  /*0x14*/ be<s32> labelSlot2;
  /*0x18*/ be<u32> labelId;
  /*0x1C*/ be<u32> descriptionId;
};
GUEST_SIZE(CategoryMenuItem, 32);

struct CategoryMenuSubItem {
  /*0x00*/ be<s32> normalSlot;
  /*0x04*/ be<s32> focusSlot;
  /*0x08*/ be<s32> labelSlot;
  /*0x0C*/ be<u32> labelId;
  /*0x10*/ be<u32> descriptionId;
};
GUEST_SIZE(CategoryMenuSubItem, 20);

struct CategoryMenuScreen {
  /*0x0000*/ ScreenObject base;
  /*0x9078*/ CategoryMenuItemState itemState[kCategoryMenuItemCount];
  /*0x90B0*/ be<u32> page;  // 0 the main page, 1..3 the sub-pages

  // Columns of the menu's screen-memory row: 0..3 the focus last used on pages 0..3; the page open
  // when the screen was destroyed.
  static constexpr s32 kOpenPageColumn = 10;
  // Slot texts the menu sets once, and the panel type records shown with sub-pages 1..3.
  static constexpr s32 kFirstPanelType = 91;
  static constexpr u32 kPulseSteps = 60;
  static constexpr u32 kHintMessage = 30532;
  static constexpr u32 kHintMessageKind = 8;
  static constexpr s32 kEnabledColourEntry = 0;
  static constexpr s32 kDisabledColourEntry = 2;
  // The extra-screen input (it gains its feedback sound) and the screen it opens.
  static constexpr u32 kExtraScreenInput = 0x200;
  static constexpr u32 kExtraScreenAction = 5;
  static constexpr s32 kExtraScreenType = 26;

  static u32 Construct(u32 screen, u32 params);
  static void Destruct(u32 screen);
  static u32 DeletingDestructor(u32 screen, u32 flags);

  static void OpenPage(u32 screen, u32 page, u32 describeArg);
  static void DescribeFocused(u32 screen, u32 describeArg);
  static void BuildStaticSlots(u32 screen);
  // The sub-page panels, then RefreshDisplay.
  static void RefreshWithPanels(u32 screen);
  static void RefreshDisplay(u32 screen);

  // Primary-side overrides: refresh, then the base's version.
  static void Activate(u32 screen);
  static void Resume(u32 screen);
  static void Update(u32 screen);
  static void Advance(u32 screen);
  static void RefreshRows(u32 screen);

  // Element-side operations (they take the element view).
  static void OnCursorMoved(u32 element);
  static u32 CanAccept(u32 element);
  static void OnAccept(u32 element);
  static void OnBack(u32 element);
  static void OnExtraScreen(u32 element);
};
GUEST_OFFSET(CategoryMenuScreen, itemState, 0x9078);
GUEST_OFFSET(CategoryMenuScreen, page, 0x90B0);
GUEST_SIZE(CategoryMenuScreen, 0x90B4);

// What accepting an item of a page does.
struct CategoryMenuRoute {
  /*0x00*/ be<s32> opensPage;   // 1..3, or 0: leaves to screenType instead
  /*0x04*/ be<s32> screenType;
  /*0x08*/ be<s32> key;         // the category key for the selection words; -1 keeps them
};
GUEST_SIZE(CategoryMenuRoute, 12);

extern guest::ClassTable CategoryMenuScreenTable;
extern guest::ClassTable CategoryMenuScreenElementTable;
extern guest::ClassTable CategoryMenuScreenSecondaryTable;

extern guest::Constant<CategoryMenuItem[kCategoryMenuItemCount]> CategoryMenuItems;
// Two items of page 1, two of page 2, three of page 3.
extern guest::Constant<CategoryMenuSubItem[kCategorySubItemCount]> CategoryMenuSubItems;
// Item counts of pages 0..3 and where each sub-page's items start in CategoryMenuSubItems.
extern guest::Constant<be<u32>[kCategorySubPageCount + 1]> CategoryMenuPageItemCounts;
extern guest::Constant<be<u32>[kCategorySubPageCount + 1]> CategoryMenuPageFirstSubItem;
// The main-page item that opens sub-page 1, 2, 3.
extern guest::Constant<be<u32>[kCategorySubPageCount]> CategoryMenuPageOpeners;
// Routes of page 0 (seven items), then pages 1, 2, 3 (from CategoryMenuPageFirstSubItem on).
extern guest::Constant<CategoryMenuRoute[kCategoryMenuItemCount]> CategoryMenuMainRoutes;
extern guest::Constant<CategoryMenuRoute[kCategorySubItemCount]> CategoryMenuSubRoutes;
// The static texts: slots 27 and 28, then slot 29.
extern guest::Constant<be<u32>[3]> CategoryMenuStaticTexts;

}  // namespace game
