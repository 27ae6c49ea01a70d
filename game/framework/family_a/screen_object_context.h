// The one object the customisation menu screens share while the family runs: the active save slot,
// the family's run mode, a working save slot, the screen memory (28 screen types x 11 words that a
// screen stores when it is destroyed and reads back when it is built again), the selection words
// the screens hand each other, and the 53 icons they draw. The family's mode object creates it; the
// screens reach it through its singleton word (0 while there is none).
#pragma once

#include "game/core/registry_listener.h"
#include "game/render/render_node_classes.h"
#include "game/save/progress_model.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr s32 kScreenMemoryRows = 28;
inline constexpr s32 kScreenMemoryColumns = 11;
inline constexpr u32 kStateWordCount = 12;
inline constexpr u32 kSelectionWordCount = 11;  // the words screens copy out and back
inline constexpr u32 kContextIconCount = 53;

// The selection words the screens hand each other (the context's stateWords 0..10).
struct SelectionRecord {
  be<s32> words[kSelectionWordCount];

  static constexpr u32 kCategory = 0;         // the chosen category
  static constexpr u32 kItemId = 1;
  static constexpr u32 kProgressIndex = 2;    // of the item's entry in the save data
  static constexpr u32 kConfirmedItem = 3;
  static constexpr u32 kListPosition = 4;
  static constexpr u32 kListLength = 5;
  static constexpr u32 kNavigationMode = 6;   // 3 by default
  static constexpr u32 kPartSlot = 7;         // -1 by default
  static constexpr u32 kTintBlend = 8;        // an f32
  static constexpr u32 kInventorySortMode = 9;
  static constexpr u32 kOwnedListSortOrder = 10;
};
GUEST_SIZE(SelectionRecord, 44);

struct ScreenObjectContext {
  /*0x0000*/ RegistryListener base;
  /*0x0004*/ be<u32> valueA;  // the category menu's one-time hint flag
  /*0x0008*/ be<u32> selection;  // the active save slot 0..6
  /*0x000C*/ be<u32> valueB;  // the category menu's shown word
  /*0x0010*/ be<u32> contextMode;  // 1 or 2 as the family was entered, else 0
  /*0x0014*/ SaveSlot workSlot;  // partIds: the item slot screen's mirror of the part ids
  /*0x0304*/ be<u32> endFlag;    // set when a choice changed the build (saved at the end)
  /*0x0308*/ be<s32> screenMemory[kScreenMemoryRows][kScreenMemoryColumns];
  /*0x07D8*/ be<s32> stateWords[kStateWordCount];
  /*0x0808*/ RenderObjectC icons[kContextIconCount];

  // Zero-fills the screen memory, then sets columns 7 and 8 of every row to -1.
  static void ResetScreenMemory(u32 context);
  // Nothing / 0 for a row outside 0..27 or a column outside 0..10.
  static void SetScreenMemory(u32 context, s32 row, s32 column, s32 value);
  static s32 GetScreenMemory(u32 context, s32 row, s32 column);
  // The selection words 0..10 copied out and back.
  static SelectionRecord ReadSelection(u32 context);
  static void WriteSelection(u32 context, const SelectionRecord& record);
  // The state words' defaults: 0, 0, 0, 0, 0, 0, 3, -1, 0.0, 0, 0, 0.
  static void ResetStateWords(u32 context);

  // Icons, each an icon's address or 0.
  static u32 GetIconByKind(u32 context, s32 kind);          // categories 1..10
  static u32 GetIconForItem(u32 context, s32 category, s32 key);
  static u32 GetSpecialIcon(u32 context, s32 n);
  static u32 GetIconByLevel(u32 context, u32 level);        // grades 0..4
};
GUEST_OFFSET(ScreenObjectContext, selection, 0x08);
GUEST_OFFSET(ScreenObjectContext, workSlot, 0x14);
GUEST_OFFSET(ScreenObjectContext, screenMemory, 0x308);
GUEST_OFFSET(ScreenObjectContext, stateWords, 0x7D8);
GUEST_OFFSET(ScreenObjectContext, icons, 0x808);
GUEST_SIZE(ScreenObjectContext, 0x4D98);

// The context, 0 while there is none.
extern guest::Global<be<u32>> ScreenObjectContextInstance;

// The singleton's accessors (0 / nothing without it), as the save-record controller reaches them.
u32 GetValueA();
void SetValueA(u32 value);
void SetSelection(u32 value);
u32 GetValueB();
void SetValueB(u32 value);
u32 GetEndFlag();
void SetEndFlag(u32 value);

}  // namespace game
