// The HMCl component's one-line message: a frame (entry 0, slot record 58 of the shared screen
// layout) and a text (entry 1, slot record 59) that fade in and out. A new text while one is shown
// waits as the pending text until the old one has faded out; a text wider than the visible width
// scrolls as a ticker. It draws element 366 of the shared layout.
#pragma once

#include "game/framework/core/tween.h"
#include "game/screens/hmcl/hmcl_element.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

inline constexpr u32 kMessageTextSize = 512;
inline constexpr s32 kMessageFrameSlot = 58;
inline constexpr s32 kMessageTextSlot = 59;
inline constexpr s32 kMessageLineElement = 366;

// Entry states.
enum HmclTextEntryState : s32 {
  kTextEntryHidden = 0,
  kTextEntryShowRequested = 1,
  kTextEntryHideRequested = 2,
  kTextEntryShown = 3,
  kTextEntryFadingIn = 4,
  kTextEntryFadingOut = 5,
};

// Ticker states.
inline constexpr s32 kTickerStill = 0;
inline constexpr s32 kTickerWaiting = 1;
inline constexpr s32 kTickerScrolling = 2;

struct HmclTextEntry {
  /*0x00*/ Tween fade;  // opacity, 0 to FadeRange
  /*0x30*/ be<s32> state;
  /*0x34*/ be<f32> fadeTime;  // 0.0: the next show is immediate
  /*0x38*/ be<s32> layoutElement;  // its slot record in the shared layout
  /*0x3C*/ be<u32> pad_3C;
};
GUEST_SIZE(HmclTextEntry, 0x40);

struct HmclMessageLine {
  /*0x000*/ HmclElement base;
  /*0x22C*/ HmclTextEntry entries[2];  // the frame, the text
  /*0x2AC*/ char currentText[kMessageTextSize];
  /*0x4AC*/ char pendingText[kMessageTextSize];
  /*0x6AC*/ be<s32> tickerState;
  /*0x6B0*/ be<f32> tickerTimer;  // seconds waited
  /*0x6B4*/ be<f32> textWidth;

  static void Construct(u32 line, u32 category, u32 drawCategory);
  static void Destruct(u32 line);
  static u32 DeletingDestructor(u32 line, u32 flags);

  // Shows `text` (0: none); `immediate` non-zero shows it without a fade.
  static void SetText(u32 line, u32 text, u32 immediate);
  // The localized text of `stringId`, none for -1.
  static void SetTextById(u32 line, s32 stringId, u32 immediate);
  static void ClearText(u32 line, u32 immediate);
  // Fades the frame and the text out and drops the pending text.
  static void HideAll(u32 line);
  // Acts on the entries' show and hide requests.
  static void Rearm(u32 line);
  static void ResetTicker(u32 line);
  static void Update(u32 line);
  static void Draw(u32 drawPart);
};
GUEST_OFFSET(HmclMessageLine, entries, 0x22C);
GUEST_OFFSET(HmclMessageLine, currentText, 0x2AC);
GUEST_OFFSET(HmclMessageLine, pendingText, 0x4AC);
GUEST_OFFSET(HmclMessageLine, tickerState, 0x6AC);
GUEST_SIZE(HmclMessageLine, 0x6B8);

extern guest::ClassTable HmclMessageLineTable;
extern guest::ClassTable HmclMessageLineDrawTable;

inline HmclMessageLine* HmclMessageLineAt(u32 line) { return guest::View<HmclMessageLine>(line); }

}  // namespace game
