#include "game/screens/hmcl/hmcl_text_bar.h"

#include <cmath>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/flow/hmcl.h"
#include "game/framework/core/adjustor.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/text_element.h"
#include "game/framework/slots/slot_table.h"
#include "game/render/render_node.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/render/text_label.h"
#include "game/screens/hmcl/hmcl_text.h"
#include "game/screens/hmcl_definition_stores.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

HmclTextBar* TextBarOf(u32 bar) { return HmclTextBarAt(bar); }
u32 BarSegment(u32 bar, u32 k) { return bar + offsetof(HmclTextBar, segments) + k * kBarSegmentSize; }
u32 BarFrameTween(u32 bar) { return bar + offsetof(HmclTextBar, frameTween); }
u32 BarSegmentTween(u32 bar, u32 k) {
  return bar + offsetof(HmclElement, tweens) + k * static_cast<u32>(sizeof(Tween));
}

u32 BarSegmentLength(u32 bar, u32 k) {
  const char* text = TextBarOf(bar)->segments[k];
  return static_cast<u32>(strnlen(text, kBarSegmentSize));
}

u32 BarCanLeave(u32 bar) { return guest::CallVirtual<u32>(bar, kHmclSlotCanLeave, 0u); }

void DrawBarSegment(u32 bar, u32 record, u32 k) {
  HmclTextBar* b = TextBarOf(bar);
  s32 colour[4] = {255, 255, 255, 255};
  const Tween* fade = guest::View<Tween>(BarSegmentTween(bar, k));
  if (fade->running != 0) colour[3] = guest::SaturatingCast<s32>(static_cast<f32>(fade->parameters.value));
  for (u32 i = 0; i < 4; ++i) guest::View<RenderStateBase>(record)->colour[i] = colour[i];
  TextLabel::GiveNarrowText(record, BarSegment(bar, k));
  const u32 savedLine = TextLabelAt(record)->spare;
  TextLabelAt(record)->spare = 0;
  b = TextBarOf(bar);
  TextLabel::SetScale(record, b->segmentScaleX[k], b->segmentScaleY[k], *DefaultElementScale);
  // Every segment stands on the bar's middle line.
  const f32 height = static_cast<f32>(TextLabel::GetTextHeight(record));
  guest::StackFrame frame;
  const u32 anchor = frame.Alloc(16);
  guest::StoreF32(anchor, TextBarOf(bar)->segmentX[k]);
  guest::StoreF32(anchor + 4, static_cast<f32>(*BarAnchor) - height * static_cast<f32>(*BarHalfFactor));
  guest::StoreF32(anchor + 8, 0.0f);
  guest::StoreF32(anchor + 12, 1.0f);
  guest::CallVirtual<void>(record, kNodeSlotPlaceTopLeft, anchor);
  guest::CallVirtual<void>(record, kNodeSlotDraw);
  TextLabelAt(record)->spare = savedLine;
}

}  // namespace

void HmclTextBar::Construct(u32 bar, u32 category, u32 drawCategory) {
  HmclElement::Construct(bar, static_cast<s32>(kBarSegmentCount), category, drawCategory);
  Tween::Construct(BarFrameTween(bar), 0);
  HmclTextBar* b = TextBarOf(bar);
  b->base.base.classTable = HmclTextBarTable.address();
  b->base.drawPart.classTable = HmclTextBarDrawTable.address();
  b->pad_501[0] = b->pad_501[1] = b->pad_501[2] = 0;
  b->framePhase = 0;
  b->centred = 1;
  ClearContent(bar);
  ForceSteady(bar, 1);
  const u32 store = OperatorNew(sizeof(HmclDefinitionStore));
  *HintDefinitionStoreInstance = store != 0 ? HintDefinitionStore::Construct(store) : 0;
  if (store != 0) HintDefinitionStore::Load(store);
}

void HmclTextBar::Destruct(u32 bar) {
  TextBarOf(bar)->base.base.classTable = HmclTextBarTable.address();
  TextBarOf(bar)->base.drawPart.classTable = HmclTextBarDrawTable.address();
  ClearContent(bar);
  if (const u32 store = *HintDefinitionStoreInstance) guest::CallVirtual<u32>(store, 0, 1u);
  *HintDefinitionStoreInstance = 0;
  Tween::Destruct(BarFrameTween(bar));
  HmclElement::Destruct(bar);
}

u32 HmclTextBar::DeletingDestructor(u32 bar, u32 flags) {
  Destruct(bar);
  if ((flags & 1) != 0) FreeHeapBlock(bar, 1);
  return bar;
}

void HmclTextBar::ClearContent(u32 bar) {
  HmclTextBar* b = TextBarOf(bar);
  b->base.rowCount = 0;
  const f32 scale = static_cast<f32>(*DefaultElementScale) * static_cast<f32>(*BarScaleFactor);
  b->base.scaleX = scale;
  b->base.scaleY = scale;
  for (u32 k = 0; k < kBarSegmentCount; ++k) {
    b->segmentScaleX[k] = scale;
    b->segmentScaleY[k] = scale;
    b->segmentX[k] = 0.0f;
  }
  b->spacing = kBarDefaultSpacing;
  b->totalWidth = 0.0f;
  std::memset(b->segments, 0, sizeof(b->segments));
  b->fontIndex = 0;
}

void HmclTextBar::ApplyTarget(u32 bar) {
  guest::CallVirtual<void>(bar, kHmclSlotClearContent);
  const s32 value = TextBarOf(bar)->base.targetValue;
  TextBarOf(bar)->base.currentValue = value;
  if (value == 0 || value == 1) return;
  const u32 store = *HintDefinitionStoreInstance;
  guest::StackFrame frame;
  const u32 definition = frame.Alloc(sizeof(BarDefinition));
  if (store == 0 || HmclDefinitionStore::Lookup(store, value, definition) == 0) {
    WarnMissingHmclDefinition(HmclDefinitionUser::kTextBar, value);
    return;
  }
  const BarDefinition* d = guest::View<BarDefinition>(definition);
  TextBarOf(bar)->spacing = d->spacing;
  guest::CallVirtual<void>(bar, kHmclSlotSetStyle, static_cast<u32>(d->style));
  for (u32 k = 0; k < kBarSegmentCount; ++k) {
    for (u32 j = 0; j < 2; ++j) {
      const u16 id = guest::View<BarDefinition>(definition)->texts[k][j];
      if (id != kHmclNoText) AppendToSegment(bar, HmclLocalizedText(id), static_cast<s32>(k));
    }
  }
}

u32 HmclTextBar::AppendToSegment(u32 bar, u32 text, s32 segment) {
  if (text == 0 || segment < 0 || segment >= static_cast<s32>(kBarSegmentCount)) return 0;
  const u32 k = static_cast<u32>(segment);
  HmclTextBar* b = TextBarOf(bar);
  b->segmentScaleX[k] = b->base.scaleX.get();
  b->segmentScaleY[k] = b->base.scaleY.get();
  b->fontIndex = 0;
  const bool started = b->segments[k][0] == 0;
  s32 width = MeasureHostText(bar, text, 1);
  b = TextBarOf(bar);
  const s32 rows = b->base.rowCount;
  if (started && rows > 0) width += b->spacing;
  const f32 before = b->totalWidth;
  const f32 after = before + static_cast<f32>(width);
  b->totalWidth = after;
  if (b->centred == 1) {
    const f32 centre = *BarCentre;
    const f32 half = *BarHalfFactor;
    const f32 oldBase = centre - before * half;
    const f32 newBase = centre - after * half;
    // A new segment follows the old content at the spacing.
    if (started) {
      b->segmentX[k] = rows > 0 ? std::trunc(centre + before * half + static_cast<f32>(static_cast<s32>(b->spacing)))
                                : oldBase;
    }
    const s32 newRows = rows + (started ? 1 : 0);
    for (s32 i = 0; i < newRows && i < static_cast<s32>(kBarSegmentCount); ++i) {
      b->segmentX[i] = newBase + b->segmentX[i] - oldBase;
    }
  } else if (k == 0) {
    b->segmentX[0] = static_cast<f32>(*TextStartX);
  } else {
    const s32 previous = MeasureHostText(bar, BarSegment(bar, k - 1), 1);
    b = TextBarOf(bar);
    b->segmentX[k] = b->segmentX[k - 1] + static_cast<f32>(previous) + static_cast<f32>(static_cast<s32>(b->spacing));
  }
  if (started) b->base.rowCount = rows + 1;
  const u32 length = BarSegmentLength(bar, k);
  const s32 room = kBarSegmentTextLimit - static_cast<s32>(length);
  if (room > 0) {
    CopyCharacters(BarSegment(bar, k) + length, static_cast<s32>(kBarSegmentSize - length), text, 0, room);
  }
  return 1;
}

void HmclTextBar::ForceSteady(u32 bar, s32 value) {
  HmclTextBar* b = TextBarOf(bar);
  if (b->base.currentValue != b->base.targetValue) return;
  b->base.request = value;
  b->base.requestPending = 0;
  b->base.phase = kHmclPhaseSteady;
  b->framePhase = 0;
}

s32 HmclTextBar::GetPhase(u32 bar) {
  const HmclTextBar* b = TextBarOf(bar);
  if (b->framePhase == kHmclPhaseShowing || b->base.phase == kHmclPhaseShowing) return kHmclPhaseShowing;
  if (b->framePhase == kHmclPhaseHiding || b->base.phase == kHmclPhaseHiding) return kHmclPhaseHiding;
  return kHmclPhaseSteady;
}

void HmclTextBar::StartFrameTransition(u32 bar, u32 open) {
  const f32 range = *FadeRange;
  const f32 time = *ElementFadeTime;
  const f32 present = guest::View<Tween>(BarFrameTween(bar))->parameters.value;
  const s32 phase = TextBarOf(bar)->framePhase;
  if (open != 0) {
    const bool turning = phase == kHmclPhaseHiding;
    const f32 from = turning ? present : 0.0f;
    StartHmclTween(BarFrameTween(bar), from, range, turning ? RemainingFadeTime(time, from, range, range) : time, 0.0f);
    TextBarOf(bar)->framePhase = kHmclPhaseShowing;
  } else {
    const bool turning = phase == kHmclPhaseShowing;
    const f32 from = turning ? present : range;
    StartHmclTween(BarFrameTween(bar), from, 0.0f, turning ? RemainingFadeTime(time, from, 0.0f, range) : time, 0.0f);
    TextBarOf(bar)->framePhase = kHmclPhaseHiding;
  }
}

void HmclTextBar::BeginTransition(u32 bar, u32 show) {
  if (HmclElement::IsEnabled(bar) == 0) return;
  const s32 current = TextBarOf(bar)->base.currentValue;
  const s32 target = TextBarOf(bar)->base.targetValue;
  const bool leave = BarCanLeave(bar) != 0;
  const f32 time = *ElementFadeTime;
  if (show != 0) {
    guest::CallVirtual<void>(bar, kHmclSlotStartShowAnimation, time);
    if ((leave && current != 0) || (!leave && current == 0 && target != 0)) StartFrameTransition(bar, 1);
  } else {
    guest::CallVirtual<void>(bar, kHmclSlotStartHideAnimation, time);
    if ((leave && current != 0) || (!leave && current != 0 && target == 0)) StartFrameTransition(bar, 0);
  }
}

void HmclTextBar::Update(u32 bar) {
  HmclElement::Update(bar);
  if (guest::View<Tween>(BarFrameTween(bar))->finished == 0) return;
  if (TweenTable::AllFinished(bar + offsetof(HmclElement, tweens)) == 0) return;
  HmclTextBar* b = TextBarOf(bar);
  const bool settled = b->base.currentValue == b->base.targetValue;
  if (b->framePhase == kHmclPhaseShowing) {
    if (b->base.requestPending != 0) {
      if (!settled) return;
      b->base.requestPending = 0;
      b->base.request = 1;
      b->base.phase = kHmclPhaseSteady;
    }
    b->framePhase = 0;
  } else if (b->framePhase == kHmclPhaseHiding) {
    if (BarCanLeave(bar) != 0) {
      if (!settled) return;
      b = TextBarOf(bar);
      b->base.request = 0;
      b->base.requestPending = 0;
      b->base.phase = kHmclPhaseSteady;
      b->framePhase = 0;
    } else if (TextBarOf(bar)->base.currentValue != 0) {
      StartFrameTransition(bar, 1);
    } else {
      TextBarOf(bar)->framePhase = 0;
    }
  }
}

void HmclTextBar::Draw(u32 drawPart) {
  const u32 bar = drawPart - HmclElement::kDrawPartOffset;
  if (HmclElement::IsEnabled(bar) == 0) return;
  if (TextBarOf(bar)->base.currentValue == 0 && TextBarOf(bar)->framePhase == 0) return;
  if (CheckGlobalSubObjectReady() == 0) return;
  const u32 record = GetHostTextRecord(static_cast<u32>(static_cast<s32>(TextBarOf(bar)->fontIndex)));
  if (record == 0) return;
  HmclDrawStates states;
  if (!states.Active()) return;
  const s32 savedPitch = TextLabelAt(record)->fixedPitch;
  TextLabelAt(record)->fixedPitch = 0;
  if (const u32 table = HmclSharedLayout()) {
    const SlotTable* t = guest::View<SlotTable>(table);
    if (kBarFrameFadeElement < t->typeRecordCount && t->base.typeRecords != 0) {
      const u32 type = t->base.typeRecords + static_cast<u32>(kBarFrameFadeElement) * sizeof(SlotTypeRecord);
      guest::View<SlotTypeRecord>(type)->alphaScale = static_cast<f32>(*DefaultElementScale);
    }
    DrawElementList(table, kBarFrameElement, 1, 0);
  }
  const s32 rows = TextBarOf(bar)->base.rowCount;
  for (s32 k = 0; k < rows && k < static_cast<s32>(kBarSegmentCount); ++k) {
    DrawBarSegment(bar, record, static_cast<u32>(k));
  }
  // The segments live with the bar: the record keeps no pointer into them.
  TextLabel::GiveNarrowText(record, SlotEmptyText.address());
  TextLabelAt(record)->fixedPitch = savedPitch;
}

GUEST_FUNCTION_AUTO(HmclTextBar::DeletingDestructor);
GUEST_FUNCTION_AUTO(HmclTextBar::Update);
GUEST_FUNCTION_AUTO(HmclTextBar::ApplyTarget);
GUEST_FUNCTION_AUTO(HmclTextBar::BeginTransition);
GUEST_FUNCTION_AUTO(HmclTextBar::ClearContent);
GUEST_FUNCTION_AUTO(HmclTextBar::Draw);

GUEST_CLASS_TABLE_DERIVED(HmclTextBarTable, HmclElementTable, kHmclSlotCount,
                          {{kHmclSlotDeletingDestructor, HmclTextBar::DeletingDestructor},
                           {kHmclSlotUpdate, HmclTextBar::Update},
                           {kHmclSlotApplyTarget, HmclTextBar::ApplyTarget},
                           {kHmclSlotBeginTransition, HmclTextBar::BeginTransition},
                           {kHmclSlotClearContent, HmclTextBar::ClearContent}});

using TextBarSecondary = RegisteredObjectSecondary;
GUEST_CLASS_TABLE_DERIVED(HmclTextBarDrawTable, HmclElementDrawTable, TextBarSecondary::kSlotCount,
                          {{TextBarSecondary::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(HmclElement::kDrawPartOffset, HmclTextBar::DeletingDestructor)},
                           {TextBarSecondary::kDrawSlot, HmclTextBar::Draw}});

}  // namespace game
