// The item list of the customisation menus: thirteen rows of item names over the items of one
// variant, with the cursor row pulsing, the selected number and the item count, the selected item's
// help text, a preview of the highlighted item on the presented entity, and on accept the chosen
// item's id written into the build record under assembly. Four screen types use it: 20 (whole
// items), 21 (the first part), and 24 and 25, which the item slot screen opens for one of its part
// positions.
#pragma once

#include "game/core/record_table116.h"
#include "game/framework/family_a/screen_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kItemListRows = 13;
inline constexpr u32 kItemListCapacity = 512;
inline constexpr u32 kItemListRowTextSize = 64;
inline constexpr u32 kItemListCounterTextSize = 16;

// Screen types and the types they return to.
inline constexpr s32 kItemListWholeItemType = 20;
inline constexpr s32 kItemListFirstPartType = 21;
inline constexpr s32 kItemSlotFrontType = 22;
inline constexpr s32 kItemSlotBackType = 23;
inline constexpr s32 kItemListFrontPartType = 24;
inline constexpr s32 kItemListBackPartType = 25;
inline constexpr s32 kItemMenuType = 19;

// The screen's code: the element group it draws.
inline constexpr s32 kItemListScreenCode = 152;

// Fixed slots.
inline constexpr s32 kItemListCaptionSlotA = 707;
inline constexpr s32 kItemListCaptionSlotB = 708;
inline constexpr s32 kItemListSelectedNumberSlot = 710;
inline constexpr s32 kItemListCountSlot = 712;
inline constexpr s32 kItemListPartOnlySlot = 714;  // hidden on the whole-item list

struct ItemListRowState {
  /*0x00*/ be<u32> enabled;
  /*0x04*/ be<u32> highlighted;  // the cursor row
};
GUEST_SIZE(ItemListRowState, 8);

// One visible row: three slots (a negative number names none) and the name shown in it.
struct ItemListRow {
  /*0x00*/ be<s32> normalSlot;     // background, hidden on the cursor row
  /*0x04*/ be<s32> highlightSlot;  // cursor bar, tinted with the pulse
  /*0x08*/ be<s32> textSlot;
  /*0x0C*/ char text[kItemListRowTextSize];
};
GUEST_SIZE(ItemListRow, 76);

struct ItemListScreen {
  /*0x0000*/ ScreenObject base;
  /*0x9078*/ ItemListRowState rowStates[kItemListRows];
  /*0x90E0*/ TableRecord116Link items[kItemListCapacity];  // {record, second word, help text id}
  /*0xA8E0*/ be<u32> itemCount;
  /*0xA8E4*/ char selectedNumberText[kItemListCounterTextSize];
  /*0xA8F4*/ char itemCountText[kItemListCounterTextSize];
  /*0xA904*/ be<f32> previewColour[4];
  /*0xA914*/ be<f32> spareColour[4];
  /*0xA924*/ be<s32> returnType;
  /*0xA928*/ be<u32> variant;  // the item-list builder's mode

  // Element-side slots of the handlers (the base's accept and back input actions; the cursor-moved
  // call).
  static constexpr u32 kOnAcceptSlot = FrameworkElement::kFirstInputActionSlot + ScreenObject::kAcceptAction;
  static constexpr u32 kOnBackSlot = FrameworkElement::kFirstInputActionSlot + ScreenObject::kBackAction;
  static constexpr u32 kOnCursorMovedSlot = FrameworkElement::kOnCursorMovedSlot;
  // The family's second hook.
  static constexpr u32 kUpdateSelectionSlot = ScreenObject::kSecondHookSlot;

  static u32 Construct(u32 object, u32 params, u32 variant);
  static void Destruct(u32 object);
  static u32 DeletingDestructor(u32 object, u32 flags);

  // The four types: the item list with its variant, caption and return type.
  static u32 ConstructWholeItemList(u32 object, u32 params);  // type 20
  static u32 ConstructFirstPartList(u32 object, u32 params);  // type 21
  static u32 ConstructFrontPartList(u32 object, u32 params);  // type 24
  static u32 ConstructBackPartList(u32 object, u32 params);   // type 25

  static void RefreshRows(u32 object);
  static void UpdateSelection(u32 object);
  // Writes the chosen item into the build record under assembly.
  static void ApplyChoice(u32 object, u32 position, u32 itemId, u32 link);

  // Primary-side overrides: the rows are refreshed before the base's stage 1 (and resume) and
  // stage 2 work.
  static void Resume(u32 object);
  static void Update(u32 object);
  // Runs the family's second and third hooks.
  static void OnCommand(u32 object, u32 a, u32 b, u32 c);

  // Element side (element view).
  static void OnItemFocus(u32 element);
  static void OnAccept(u32 element);
  static void OnBack(u32 element);
  static void OnCursorMoved(u32 element);

  // items[cursor row + first visible]; entry 0 when the cursor is outside the capacity.
  static u32 SelectedEntry(u32 object);
};
GUEST_OFFSET(ItemListScreen, rowStates, 0x9078);
GUEST_OFFSET(ItemListScreen, items, 0x90E0);
GUEST_OFFSET(ItemListScreen, itemCount, 0xA8E0);
GUEST_OFFSET(ItemListScreen, previewColour, 0xA904);
GUEST_OFFSET(ItemListScreen, returnType, 0xA924);
GUEST_SIZE(ItemListScreen, 0xA92C);

extern guest::ClassTable ItemListScreenTable;
extern guest::ClassTable ItemListScreenElementTable;
extern guest::ClassTable ItemListScreenSecondaryTable;
// The visible rows, shared by every item list.
extern guest::Constant<ItemListRow[kItemListRows]> ItemListRows;
// The part positions of the front and back part lists, by the item slot screen's row 0..3.
extern guest::Constant<be<u32>[4]> FrontPartPositions;
extern guest::Constant<be<u32>[4]> BackPartPositions;

}  // namespace game
