// The HMCl component's optional list panel: a title and up to eight rows of a label and a key text,
// filled from the list definition of its value. An item too wide for one row takes two. The rows
// fade (one tween each) and the panel slides or plays its layout animations as it shows and hides.
#pragma once

#include "game/framework/core/tween.h"
#include "game/render/render_node_classes.h"
#include "game/screens/hmcl/hmcl_data.h"
#include "game/screens/hmcl/hmcl_element.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

inline constexpr u32 kListLabelSize = 193;
inline constexpr s32 kListLabelCharacters = 64;
// The label a two-row item's second row repeats.
inline constexpr s32 kListSecondRowLabelCharacters = 190;
inline constexpr u32 kListKeySize = 49;
inline constexpr s32 kListKeyCharacters = 16;
inline constexpr u32 kListRowWorkSize = 1936;
// An item this wide or wider takes two rows; the second row takes the width beyond one row.
inline constexpr s32 kListTwoRowWidth = 469;
inline constexpr s32 kListRowWidth = 468;
// A panel of more rows than this uses the second layout variant.
inline constexpr s32 kListShortLayoutRows = 4;
inline constexpr s32 kListClearedWidestRow = 406;
// The width the width-based slide measures from.
inline constexpr s32 kListSlideWidth = 596;

// Row kinds.
inline constexpr s32 kListRowSingle = 0;
inline constexpr s32 kListRowFirstOfTwo = 1;
inline constexpr s32 kListRowSecondOfTwo = 2;

// Animation styles.
inline constexpr s32 kListStyleNone = 0;
inline constexpr s32 kListStyleWidthSlide = 1;
inline constexpr s32 kListStyleSlide = 2;

// Layout-table slots of each variant: show animation, hide animation, a third.
inline constexpr u32 kListVariantShowSlot = 0;
inline constexpr u32 kListVariantHideSlot = 1;

struct HmclListPanel {
  /*0x0000*/ HmclElement base;
  /*0x022C*/ Tween slideTween;
  /*0x025C*/ be<s32> animationStyle;
  /*0x0260*/ be<s32> layoutVariant;  // 0 for up to four rows, 1 for more
  /*0x0264*/ NamedRenderResource frame;
  /*0x0394*/ Tween layoutTween;
  /*0x03C4*/ be<s32> layoutPhase;  // 1 showing, 2 hiding
  /*0x03C8*/ be<s32> titleState;
  /*0x03CC*/ be<s32> titleId;  // the definition's title, or the default title's width
  /*0x03D0*/ char rowLabels[kListRowCount][kListLabelSize];
  /*0x09D8*/ char rowKeys[kListRowCount][kListKeySize];
  /*0x0B60*/ u8 rowWork[kListRowWorkSize];
  /*0x12F0*/ be<s32> rowKinds[kListRowCount];
  /*0x1310*/ be<u32> layoutTable;  // SlotTable of the layout animations, attached by the owner
  /*0x1314*/ be<s32> widestRow;
  /*0x1318*/ be<s32> rowCursor;
  /*0x131C*/ be<s32> statusWords[2];  // the list words the component exposes
  /*0x1324*/ be<s32> spareWord;
  /*0x1328*/ be<f32> slideFrom;
  /*0x132C*/ be<f32> slideTo;
  /*0x1330*/ be<s32> variantWord[2];
  /*0x1338*/ be<f32> variantScale[2];
  /*0x1340*/ be<s32> variantRows[2][kListRowCount];
  /*0x1380*/ be<s32> variantSlots[3][2];  // -1: none

  static void Construct(u32 panel, u32 category, u32 drawCategory);
  static void Destruct(u32 panel);
  static u32 DeletingDestructor(u32 panel, u32 flags);

  static void Update(u32 panel);
  static void ClearContent(u32 panel);
  static void ApplyTarget(u32 panel);
  static void SetTitle(u32 panel, s32 title);
  static void AddRow(u32 panel, u32 labelId, u32 keyId);
  static void SetStyle(u32 panel, u32 style);
  static void BeginTransition(u32 panel, u32 show);
  // Starts the layout tween towards shown or hidden and restarts the variant's layout animation.
  static void StartLayoutTransition(u32 panel, u32 show);
  static void StartShowAnimation(u32 panel, f32 time);
  static void StartHideAnimation(u32 panel, f32 time);
};
GUEST_OFFSET(HmclListPanel, frame, 0x0264);
GUEST_OFFSET(HmclListPanel, rowLabels, 0x03D0);
GUEST_OFFSET(HmclListPanel, rowKinds, 0x12F0);
GUEST_OFFSET(HmclListPanel, statusWords, 0x131C);
GUEST_OFFSET(HmclListPanel, variantSlots, 0x1380);
GUEST_SIZE(HmclListPanel, 0x1398);

extern guest::ClassTable HmclListPanelTable;
extern guest::ClassTable HmclListPanelDrawTable;

inline HmclListPanel* HmclListPanelAt(u32 panel) { return guest::View<HmclListPanel>(panel); }

}  // namespace game
