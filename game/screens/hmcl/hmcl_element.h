// The base of the HMCl component's three display elements (message line, text bar, list panel).
// An element is listed twice in the object registry: its update in the first table, its draw in
// the second. It shows the content of its current value; a new target value first hides it, then
// the target's content is loaded and shown (ApplyTarget). Its request word says whether it is
// wanted on screen at all. Ten tweens animate it, of which it uses the first `tweens.count`.
#pragma once

#include "game/core/registered_object.h"
#include "game/framework/core/tween.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Primary class-table slots.
enum HmclElementSlot : u32 {
  kHmclSlotDeletingDestructor = 0,  // (element, flags)
  kHmclSlotUpdate = 1,              // (element): once a frame
  kHmclSlotApplyTarget,             // (element): the target becomes current, its content loaded
  kHmclSlotAddRow,                  // (element, first id, second id)
  kHmclSlotBeginTransition,         // (element, show)
  kHmclSlotStartShowAnimation,      // (element, f32 time)
  kHmclSlotStartHideAnimation,      // (element, f32 time)
  kHmclSlotClearContent,            // (element)
  kHmclSlotSetRowSpacing,           // (element, spacing)
  kHmclSlotSetStyle,                // (element, style byte)
  kHmclSlotGetRowSpacing,           // (element) -> spacing
  kHmclSlotNotify,                  // (element, flag)
  kHmclSlotIsEnabled,               // (element) -> 0/1
  kHmclSlotCanLeave,                // (element, target) -> 0/1
  kHmclSlotGetTargetValue,          // (element) -> target
  kHmclSlotIsRequestPending,        // (element) -> requestPending
  kHmclSlotCount,
};

// Element phases.
inline constexpr s32 kHmclPhaseSteady = 0;
inline constexpr s32 kHmclPhaseShowing = 1;
inline constexpr s32 kHmclPhaseHiding = 2;

struct HmclElement {
  /*0x000*/ RegisteredObject base;
  /*0x010*/ RegisteredObjectSecondary drawPart;  // slot 1: the element's draw
  /*0x020*/ TweenTable tweens;
  /*0x204*/ be<s32> currentValue;  // 0: nothing on show
  /*0x208*/ be<s32> targetValue;
  /*0x20C*/ be<s32> rowCount;
  /*0x210*/ be<s32> phase;
  /*0x214*/ be<s32> rowSpacing;  // frames between the rows' fades
  /*0x218*/ be<s32> request;     // non-zero: wanted on screen
  /*0x21C*/ be<s32> requestPending;
  /*0x220*/ be<f32> scaleX;
  /*0x224*/ be<f32> scaleY;
  /*0x228*/ be<u32> pad_228;

  static constexpr u32 kDrawPartOffset = 0x10;

  static void Construct(u32 element, s32 tweenCount, u32 category, u32 drawCategory);
  static void Destruct(u32 element);
  static u32 DeletingDestructor(u32 element, u32 flags);

  // The value hand-shake: the value on show turns a change back; a new value hides the element
  // first (or, with nothing on show, loads at once).
  static void SetValue(u32 element, s32 value, u32 flag);
  // SetValue, then the target is current.
  static void SetValueNow(u32 element, s32 value, u32 flag);
  // A changed request is stored, marked pending, and shown or hidden.
  static void SetRequest(u32 element, s32 value);
  static u32 IsEnabled(u32 element);
  static s32 IsRequestPending(u32 element);
  static void SetRowSpacing(u32 element, s32 spacing);
  static s32 GetRowSpacing(u32 element);
  static s32 GetTargetValue(u32 element);

  // Base forms of the operations.
  static void Update(u32 element);
  static void ApplyTarget(u32 element);
  static void AddRow(u32 element, u32 firstId, u32 secondId);
  static void BeginTransition(u32 element, u32 show);
  static void StartShowAnimation(u32 element, f32 time);
  static void StartHideAnimation(u32 element, f32 time);
  static void ClearContent(u32 element);
  static void SetStyle(u32 element, u32 style);
  static void Notify(u32 element, u32 flag);
  static u32 CanLeave(u32 element, s32 target);
  static void Draw(u32 drawPart);

  // The rows fade in (each `rowSpacing` frames after the one before) or out over `time`; a fade
  // that turns one under way round starts where tween 0 stands. Sets the phase.
  static void FadeRowsIn(u32 element, f32 time);
  static void FadeRowsOut(u32 element, f32 time);
};
GUEST_OFFSET(HmclElement, drawPart, 0x010);
GUEST_OFFSET(HmclElement, tweens, 0x020);
GUEST_OFFSET(HmclElement, currentValue, 0x204);
GUEST_OFFSET(HmclElement, scaleY, 0x224);
GUEST_SIZE(HmclElement, 0x22C);

// Starts `tween` from `from` to `to` over `time` frames after `delay` frames.
void StartHmclTween(u32 tween, f32 from, f32 to, f32 time, f32 delay);
// The part of `time` a run from `present` to `to` takes when the whole `range` takes all of it: a
// fade turned round midway takes as long as it had run.
f32 RemainingFadeTime(f32 time, f32 present, f32 to, f32 range);

// The shared screen layout's slot table (layout slot 0 of the flow's layout set), 0 without it.
u32 HmclSharedLayout();

// Render states 7 and 6 off while the elements draw, as the screens draw; put back at the end.
// Nothing is drawn without the render-state block (Active() false).
class HmclDrawStates {
 public:
  HmclDrawStates();
  ~HmclDrawStates();
  HmclDrawStates(const HmclDrawStates&) = delete;
  HmclDrawStates& operator=(const HmclDrawStates&) = delete;
  bool Active() const { return block_ != 0; }

 private:
  u32 block_;
  u32 saved7_ = 0;
  u32 saved6_ = 0;
};

extern guest::ClassTable HmclElementTable;
extern guest::ClassTable HmclElementDrawTable;

inline HmclElement* HmclElementAt(u32 element) { return guest::View<HmclElement>(element); }

}  // namespace game
