// The inventory list: the customisation menu screen of factory types 2 to 8 that lists the owned
// items of one equipment category, eight rows at a time, in one of five sort orders, previews the
// highlighted item on the build and fits the accepted one, unless another build already uses it or
// it takes the build over its limits. The cursor, the highlighted item and the count survive in the
// screen memory of the context, the sort order in its selection words, so the next visit opens on
// the same item. Leaving forward always goes to the screen of type 9; leaving back is the base's.
#pragma once

#include "game/framework/family_a/screen_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

inline constexpr u32 kInventoryCapacity = 1000;
inline constexpr u32 kInventoryRows = 8;
inline constexpr u32 kInventorySortModes = 5;
// The sort mode before the first sort.
inline constexpr u32 kInventoryUnsorted = 5;
inline constexpr s32 kInventoryScreenCode = 144;

// {item id in the item record table, index of the owned item among the save data's progress
// entries}: the owned-item entry of the shared item services.
using InventoryEntry = ScreenItemEntry;

struct InventoryRowState {
  be<u32> enabled;      // 1 from construction on
  be<u32> highlighted;  // 1 only for the row that holds the cursor
};
GUEST_SIZE(InventoryRowState, 8);

struct InventoryListScreen {
  /*0x0000*/ ScreenObject base;
  /*0x9078*/ InventoryRowState rowStates[kInventoryRows];
  /*0x90B8*/ be<u32> categoryKey;  // 0..10
  /*0x90BC*/ be<u32> sortMode;     // 0..4; kInventoryUnsorted before the first sort
  /*0x90C0*/ InventoryEntry entries[kInventoryCapacity];
  /*0xB000*/ be<u32> entryCount;

  // The screen's row of the screen memory: what a visit leaves for the next one.
  static constexpr s32 kMemoryFirstVisible = 4;
  static constexpr s32 kMemoryCursorRow = 5;
  static constexpr s32 kMemoryItemId = 7;
  static constexpr s32 kMemoryProgressIndex = 8;
  static constexpr s32 kMemoryCount = 9;

  // Fixed slots and type records of the shared layout.
  static constexpr s32 kCategoryPictureSlot = 103;
  static constexpr s32 kCategoryNameSlotA = 105;
  static constexpr s32 kCategoryNameSlotB = 104;
  static constexpr s32 kCountSlot = 107;
  static constexpr s32 kPositionSlot = 109;
  static constexpr s32 kSortLabelSlot = 113;
  static constexpr s32 kShownTypeA = 94;
  static constexpr s32 kShownTypeB = 104;
  static constexpr s32 kHiddenType = 103;

  // The notice of an item fitted to another build, and the messages of a build over its limits.
  static constexpr u32 kInUseNotice = 16;
  static constexpr u32 kOverLimitMessageA = 30184;
  static constexpr u32 kOverLimitMessageB = 30185;
  static constexpr u32 kMessageKind = 8;
  // Accepting leaves to this screen type.
  static constexpr s32 kNextScreenType = 9;
  static constexpr s32 kPulseSteps = 60;

  // Element-side input actions (FrameworkElement::kFirstInputActionSlot + action): the sort key is
  // the first handler's input, whose feedback sound the constructor turns on.
  static constexpr u32 kCycleSortAction = 0;

  static u32 Construct(u32 object, u32 params);
  static void Destruct(u32 object);
  static u32 DeletingDestructor(u32 object, u32 flags);

  // Collects the owned items of the category and sorts them by `mode`; a mode outside 0..4 sorts
  // (and is kept) as 0.
  static void SortEntries(u32 object, u32 mode);
  // The rows and counters, then the sort-order label.
  static void RefreshDisplay(u32 object);
  // The category picture and name, then RefreshDisplay.
  static void BuildStaticSlots(u32 object);
  // Fits the highlighted item to the build shown unless it is fitted already; nothing with an
  // empty list.
  static void FocusHighlighted(u32 object);
  // Stores the selection and leaves forward; nothing with an empty list.
  static void AcceptSelection(u32 object);

  // Primary-side overrides: each refreshes the display, then runs the base's step.
  static void Activate(u32 object);
  static void Resume(u32 object);
  static void Update(u32 object);

  // Element-side operations (they take the element view).
  // The cursor moved: the base's pulse step, then FocusHighlighted.
  static void OnItemFocus(u32 element);
  static void OnCycleSort(u32 element);
  static void OnAccept(u32 element);

  // Entry cursorRow + firstVisible, or entry 0 when that index is outside the list's storage.
  static u32 HighlightedEntry(u32 object);
};
GUEST_OFFSET(InventoryListScreen, rowStates, 0x9078);
GUEST_OFFSET(InventoryListScreen, entries, 0x90C0);
GUEST_OFFSET(InventoryListScreen, entryCount, 0xB000);
GUEST_SIZE(InventoryListScreen, 0xB004);

extern guest::ClassTable InventoryListScreenTable;
extern guest::ClassTable InventoryListScreenElementTable;
extern guest::ClassTable InventoryListScreenSecondaryTable;
// The sort-order labels of modes 0..4.
extern guest::Constant<be<u32>[kInventorySortModes]> InventorySortLabels;

// A view of console memory as a InventoryListScreen.
inline InventoryListScreen* InventoryListScreenAt(u32 address) { return guest::View<InventoryListScreen>(address); }

}  // namespace game
