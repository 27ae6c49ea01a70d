// The item slot screen of the customisation menus (screen types 22 and 23): five rows, four part
// positions of the build under assembly, each showing the name of the item that fills it, and a
// fifth row that ends the screen. Accepting a part row opens the item list (type 24 or 25) for that
// position with the current item preselected; the list writes the choice and comes back with its
// row as returnRow. Accepting the fifth row, or going back, opens screen type 19.
//
// Type 22 covers the part positions 29, 30, 27, 28 and opens list type 24; type 23 covers 32, 33,
// 34, 31 and opens list type 25.
#pragma once

#include "game/framework/family_a/screen_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kItemSlotRowCount = 5;
inline constexpr u32 kItemSlotPartRows = 4;
inline constexpr u32 kItemSlotTextSize = 64;
inline constexpr u32 kItemSlotScreenCode = 151;

struct ItemSlotRowState {
  /*0x00*/ be<u32> enabled;      // 1 from construction on
  /*0x04*/ be<u32> highlighted;  // 1 for the cursor row
};
GUEST_SIZE(ItemSlotRowState, 8);

// A row's slots; `text` of rows 0..3 receives the item name. normalSlot, highlightSlot and
// labelSlot are absent when negative; focusSlot and extraSlot when not above 0.
struct ItemSlotRow {
  /*0x00*/ be<s32> normalSlot;
  /*0x04*/ be<s32> highlightSlot;
  /*0x08*/ be<s32> focusSlot;
  /*0x0C*/ be<s32> labelSlot;
  /*0x10*/ char text[kItemSlotTextSize];
  /*0x50*/ be<s32> extraSlot;
};
GUEST_SIZE(ItemSlotRow, 84);

struct ItemSlotScreen {
  /*0x0000*/ ScreenObject base;
  /*0x9078*/ ItemSlotRowState rowStates[kItemSlotRowCount];
  /*0x90A0*/ be<s32> linkedListType;  // the list a part row opens; -1 until the constructor sets it
  /*0x90A4*/ be<s32> rowPartIds[kItemSlotPartRows];

  static constexpr u32 kPulseSteps = 60;
  static constexpr s32 kFirstNameSlot = 657;  // + row: the item name of rows 0..3
  static constexpr u32 kEndRow = 4;
  static constexpr s32 kEndScreenType = 19;
  static constexpr s32 kEndRowHighlightedColour = 33;
  static constexpr s32 kEndRowColour = 34;
  // Columns of the type's screen-memory row that remember the list cursor.
  static constexpr s32 kTopEntryColumn = 4;
  static constexpr s32 kRowInPageColumn = 5;

  // The plain constructor; the factory builds the screen with ConstructForType.
  static u32 Construct(u32 screen, u32 params);
  // The configured screen of types 22 and 23: Construct, then the caption and position labels.
  static u32 ConstructForType(u32 screen, u32 params);
  static void Destruct(u32 screen);
  static u32 DeletingDestructor(u32 screen, u32 flags);

  // Highlight flags and slot states of the five rows.
  static void RefreshRows(u32 screen);

  // Primary-side overrides: Activate and Update refresh the rows, then run the base's versions (the
  // highlight follows the cursor and the pulse every frame); Resume runs the family's second hook,
  // then the base's version.
  static void Activate(u32 screen);
  static void Update(u32 screen);
  static void Resume(u32 screen);

  // Element-side operations (they take the element view).
  static void OnAccept(u32 element);
  static void OnBack(u32 element);
};
GUEST_OFFSET(ItemSlotScreen, rowStates, 0x9078);
GUEST_OFFSET(ItemSlotScreen, linkedListType, 0x90A0);
GUEST_OFFSET(ItemSlotScreen, rowPartIds, 0x90A4);
GUEST_SIZE(ItemSlotScreen, 0x90B4);

// The texts a configured item slot screen gives its caption slots and its four position labels.
struct ItemSlotScreenConfig {
  /*0x00*/ be<s32> type;
  /*0x04*/ be<u32> captionText;  // slots 636 and 637
  /*0x08*/ be<u32> labelTexts[kItemSlotPartRows];  // slots 652..655
};
GUEST_SIZE(ItemSlotScreenConfig, 24);

extern guest::ClassTable ItemSlotScreenTable;
extern guest::ClassTable ItemSlotScreenElementTable;
extern guest::ClassTable ItemSlotScreenSecondaryTable;

// Shared by every instance; rows 0..3 take the item names of the build under assembly.
extern guest::Constant<ItemSlotRow[kItemSlotRowCount]> ItemSlotRows;
// Part positions of rows 0..3: for type 22, then for any other type.
extern guest::Constant<be<u32>[2][kItemSlotPartRows]> ItemSlotPartPositions;
extern guest::Constant<ItemSlotScreenConfig[2]> ItemSlotScreenConfigs;

}  // namespace game
