#include "game/screens/hmcl/hmcl_element.h"

#include <cmath>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/core/adjustor.h"
#include "game/render/render_state_block.h"
#include "game/screens/hmcl/hmcl_data.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

u32 ElementTween(u32 element, u32 index) {
  return element + offsetof(HmclElement, tweens) + index * static_cast<u32>(sizeof(Tween));
}

u32 ElementTweensInUse(u32 element) {
  const s32 count = HmclElementAt(element)->tweens.count;
  return count < 0 ? 0 : (count > static_cast<s32>(kTweenTableSize) ? kTweenTableSize : static_cast<u32>(count));
}

void FadeElementRows(u32 element, f32 time, bool in) {
  const u32 count = ElementTweensInUse(element);
  const f32 range = *FadeRange;
  f32 from = in ? 0.0f : range;
  const f32 to = in ? range : 0.0f;
  if (HmclElementAt(element)->phase != kHmclPhaseSteady && count != 0) {
    from = guest::View<Tween>(ElementTween(element, 0))->parameters.value;
    time = RemainingFadeTime(time, from, to, range);
  }
  for (u32 i = 0; i < count; ++i) StartHmclTween(ElementTween(element, i), 0.0f, 0.0f, 0.0f, 0.0f);
  const s32 rows = HmclElementAt(element)->rowCount;
  const f32 spacing = static_cast<f32>(static_cast<s32>(HmclElementAt(element)->rowSpacing));
  for (u32 k = 0; k < count && static_cast<s32>(k) < rows; ++k) {
    StartHmclTween(ElementTween(element, k), from, to, time, in ? static_cast<f32>(k) * spacing : 0.0f);
  }
  HmclElementAt(element)->phase = in ? kHmclPhaseShowing : kHmclPhaseHiding;
}

}  // namespace

void StartHmclTween(u32 tween, f32 from, f32 to, f32 time, f32 delay) {
  guest::StackFrame frame;
  const u32 block = frame.Alloc(sizeof(TweenParameters));
  *guest::View<TweenParameters>(block) = TweenParameters{{from}, {from}, {to}, {time}, {delay}, {0.0f}};
  Tween::StartFromBlock(tween, block);
}

f32 RemainingFadeTime(f32 time, f32 present, f32 to, f32 range) {
  if (!(range > 0.0f)) return time;
  const f32 share = std::fabs(to - present) / range;
  return share < 1.0f ? time * share : time;
}

u32 HmclSharedLayout() { return GetLayoutSlot(0).layout; }

HmclDrawStates::HmclDrawStates() : block_(*RenderStateBlockInstance) {
  if (block_ == 0) return;
  saved7_ = GetRenderState7(block_);
  saved6_ = GetRenderState6(block_);
  SetRenderState7(block_, 0);
  SetRenderState6(block_, 0);
}

HmclDrawStates::~HmclDrawStates() {
  if (block_ == 0) return;
  SetRenderState7(block_, saved7_);
  SetRenderState6(block_, saved6_);
}

void HmclElement::Construct(u32 element, s32 tweenCount, u32 category, u32 drawCategory) {
  RegisteredObject::Construct(element, category, 1);
  RegisteredObjectSecondary::Construct(element + kDrawPartOffset, drawCategory, 1);
  TweenTable::Construct(element + offsetof(HmclElement, tweens), tweenCount, category);
  HmclElement* e = HmclElementAt(element);
  e->base.classTable = HmclElementTable.address();
  e->drawPart.classTable = HmclElementDrawTable.address();
  e->currentValue = 0;
  e->targetValue = 0;
  e->rowCount = 0;
  e->phase = kHmclPhaseSteady;
  e->rowSpacing = 0;
  e->request = 0;
  e->requestPending = 0;
  e->scaleX = *DefaultElementScale;
  e->scaleY = *DefaultElementScale;
  e->pad_228 = 0;
}

void HmclElement::Destruct(u32 element) {
  HmclElement* e = HmclElementAt(element);
  e->scaleX = *DefaultElementScale;
  e->scaleY = *DefaultElementScale;
  e->base.classTable = HmclElementTable.address();
  e->drawPart.classTable = HmclElementDrawTable.address();
  e->rowCount = 0;
  TweenTable::Destruct(element + offsetof(HmclElement, tweens));
  RegisteredObjectSecondary::Destruct(element + kDrawPartOffset);
  RegisteredObject::Destruct(element);
}

u32 HmclElement::DeletingDestructor(u32 element, u32 flags) {
  Destruct(element);
  if ((flags & 1) != 0) FreeHeapBlock(element, 1);
  return element;
}

void HmclElement::SetValue(u32 element, s32 value, u32) {
  const s32 current = HmclElementAt(element)->currentValue;
  const s32 target = HmclElementAt(element)->targetValue;
  if (value == current) {
    if (target != current) guest::CallVirtual<void>(element, kHmclSlotBeginTransition, 1u);
    HmclElementAt(element)->targetValue = value;
    return;
  }
  if (value == target) return;
  if (current != 0) {
    if (HmclElementAt(element)->phase != kHmclPhaseSteady) guest::CallVirtual<void>(element, kHmclSlotApplyTarget);
    HmclElementAt(element)->targetValue = value;
    guest::CallVirtual<void>(element, kHmclSlotBeginTransition, 0u);
    return;
  }
  HmclElementAt(element)->targetValue = value;
  guest::CallVirtual<void>(element, kHmclSlotApplyTarget);
  guest::CallVirtual<void>(element, kHmclSlotBeginTransition, 1u);
}

void HmclElement::SetValueNow(u32 element, s32 value, u32 flag) {
  SetValue(element, value, flag);
  HmclElementAt(element)->currentValue = HmclElementAt(element)->targetValue.get();
}

void HmclElement::SetRequest(u32 element, s32 value) {
  if (HmclElementAt(element)->request == value) return;
  HmclElementAt(element)->request = value;
  HmclElementAt(element)->requestPending = 1;
  guest::CallVirtual<void>(element, kHmclSlotBeginTransition, static_cast<u32>(value));
}

u32 HmclElement::IsEnabled(u32 element) {
  const HmclElement* e = HmclElementAt(element);
  return e->requestPending != 0 || e->request != 0 ? 1 : 0;
}

s32 HmclElement::IsRequestPending(u32 element) { return HmclElementAt(element)->requestPending; }
void HmclElement::SetRowSpacing(u32 element, s32 spacing) { HmclElementAt(element)->rowSpacing = spacing; }
s32 HmclElement::GetRowSpacing(u32 element) { return HmclElementAt(element)->rowSpacing; }
s32 HmclElement::GetTargetValue(u32 element) { return HmclElementAt(element)->targetValue; }

void HmclElement::Update(u32 element) {
  if (TweenTable::AllFinished(element + offsetof(HmclElement, tweens)) == 0) return;
  const s32 phase = HmclElementAt(element)->phase;
  if (phase == kHmclPhaseShowing) {
    HmclElementAt(element)->phase = kHmclPhaseSteady;
  } else if (phase == kHmclPhaseHiding && HmclElementAt(element)->requestPending == 0) {
    guest::CallVirtual<void>(element, kHmclSlotApplyTarget);
    guest::CallVirtual<void>(element, kHmclSlotStartShowAnimation, static_cast<f32>(*ElementFadeTime));
  }
}

void HmclElement::ApplyTarget(u32 element) {
  HmclElementAt(element)->currentValue = HmclElementAt(element)->targetValue.get();
}

void HmclElement::AddRow(u32, u32, u32) {}

void HmclElement::BeginTransition(u32 element, u32 show) {
  const f32 time = *ElementFadeTime;
  guest::CallVirtual<void>(element, show != 0 ? kHmclSlotStartShowAnimation : kHmclSlotStartHideAnimation, time);
}

void HmclElement::StartShowAnimation(u32 element, f32 time) { FadeRowsIn(element, time); }
void HmclElement::StartHideAnimation(u32 element, f32 time) { FadeRowsOut(element, time); }

void HmclElement::ClearContent(u32 element) {
  HmclElement* e = HmclElementAt(element);
  e->rowCount = 0;
  e->scaleX = *DefaultElementScale;
  e->scaleY = *DefaultElementScale;
}

void HmclElement::SetStyle(u32, u32) {}
void HmclElement::Notify(u32, u32) {}

// A transition may leave the content (close the bar's frame, hide the panel's layout) when a
// changed request started it, not a new value.
u32 HmclElement::CanLeave(u32 element, s32) { return HmclElementAt(element)->requestPending != 0 ? 1 : 0; }

void HmclElement::Draw(u32) {}

void HmclElement::FadeRowsIn(u32 element, f32 time) { FadeElementRows(element, time, true); }
void HmclElement::FadeRowsOut(u32 element, f32 time) { FadeElementRows(element, time, false); }

GUEST_FUNCTION_AUTO(HmclElement::DeletingDestructor);
GUEST_FUNCTION_AUTO(HmclElement::Update);
GUEST_FUNCTION_AUTO(HmclElement::ApplyTarget);
GUEST_FUNCTION_AUTO(HmclElement::AddRow);
GUEST_FUNCTION_AUTO(HmclElement::BeginTransition);
GUEST_FUNCTION_AUTO(HmclElement::StartShowAnimation);
GUEST_FUNCTION_AUTO(HmclElement::StartHideAnimation);
GUEST_FUNCTION_AUTO(HmclElement::ClearContent);
GUEST_FUNCTION_AUTO(HmclElement::SetRowSpacing);
GUEST_FUNCTION_AUTO(HmclElement::SetStyle);
GUEST_FUNCTION_AUTO(HmclElement::GetRowSpacing);
GUEST_FUNCTION_AUTO(HmclElement::Notify);
GUEST_FUNCTION_AUTO(HmclElement::IsEnabled);
GUEST_FUNCTION_AUTO(HmclElement::CanLeave);
GUEST_FUNCTION_AUTO(HmclElement::GetTargetValue);
GUEST_FUNCTION_AUTO(HmclElement::IsRequestPending);
GUEST_FUNCTION_AUTO(HmclElement::Draw);

GUEST_CLASS_TABLE(HmclElementTable,
                  {HmclElement::DeletingDestructor, HmclElement::Update, HmclElement::ApplyTarget, HmclElement::AddRow,
                   HmclElement::BeginTransition, HmclElement::StartShowAnimation, HmclElement::StartHideAnimation,
                   HmclElement::ClearContent, HmclElement::SetRowSpacing, HmclElement::SetStyle,
                   HmclElement::GetRowSpacing, HmclElement::Notify, HmclElement::IsEnabled, HmclElement::CanLeave,
                   HmclElement::GetTargetValue, HmclElement::IsRequestPending});

using HmclSecondary = RegisteredObjectSecondary;
GUEST_CLASS_TABLE_DERIVED(HmclElementDrawTable, RegisteredObjectSecondaryTable, HmclSecondary::kSlotCount,
                          {{HmclSecondary::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(HmclElement::kDrawPartOffset, HmclElement::DeletingDestructor)},
                           {HmclSecondary::kDrawSlot, HmclElement::Draw}});

}  // namespace game
