#include "game/screens/hmcl/hmcl_message_line.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/flow/hmcl.h"
#include "game/framework/core/adjustor.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/text_element.h"
#include "game/framework/slots/slot_table.h"
#include "game/render/display_modes.h"
#include "game/render/relaxed_word.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/screens/hmcl/hmcl_data.h"
#include "game/screens/hmcl/hmcl_text.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

HmclTextEntry& LineEntry(u32 line, u32 k) { return HmclMessageLineAt(line)->entries[k]; }
u32 LineFade(u32 line, u32 k) { return line + offsetof(HmclMessageLine, entries) + k * sizeof(HmclTextEntry); }
u32 LineCurrentText(u32 line) { return line + offsetof(HmclMessageLine, currentText); }
u32 LinePendingText(u32 line) { return line + offsetof(HmclMessageLine, pendingText); }

// The text slot of the shared layout, 0 without the layout or the slot.
u32 MessageTextRecord() {
  const u32 table = HmclSharedLayout();
  return table != 0 ? SlotTable::RecordAt(table, kMessageTextSlot) : 0;
}

// A text longer than the buffer is cut at the last whole character that fits.
void CopyMessageText(u32 destination, u32 text) {
  CopyLeadingCharacters(destination, static_cast<s32>(kMessageTextSize), text, static_cast<s32>(kMessageTextSize));
}

bool IsTextEntryFading(s32 state) { return state == kTextEntryFadingIn || state == kTextEntryFadingOut; }
bool IsTextEntryOnShow(s32 state) { return state == kTextEntryShown || IsTextEntryFading(state); }

// Entry k's tween is set still at its end and the entry shown at once, its fade time kept.
void ShowLineEntryAtOnce(u32 line, u32 k) {
  Tween::Reset(LineFade(line, k), 1);
  const f32 fadeTime = LineEntry(line, k).fadeTime;
  LineEntry(line, k).fadeTime = 0.0f;
  LineEntry(line, k).state = kTextEntryShowRequested;
  HmclMessageLine::Rearm(line);
  LineEntry(line, k).fadeTime = fadeTime;
}

void CopyLineFrameFade(u32 line) {
  Tween* frame = guest::View<Tween>(LineFade(line, 0));
  Tween* text = guest::View<Tween>(LineFade(line, 1));
  text->parameters = frame->parameters;
  text->finished = frame->finished.get();
  text->running = frame->running.get();
}

void StepMessageTicker(u32 line) {
  const u32 record = MessageTextRecord();
  if (record == 0) return;
  HmclMessageLine* m = HmclMessageLineAt(line);
  const f32 step = RelaxedLoad(DisplayRecordData->frameStep);
  if (m->tickerState == kTickerWaiting) {
    m->tickerTimer = m->tickerTimer + step;
    if (!(m->tickerTimer < static_cast<f32>(*TickerDelay))) {
      m->tickerState = kTickerScrolling;
      m->tickerTimer = 0.0f;
    }
  } else if (m->tickerState == kTickerScrolling) {
    SlotRecord* r = guest::View<SlotRecord>(record);
    r->positionX = r->positionX + static_cast<f32>(*TickerSpeed) * step;
    if (r->positionX + m->textWidth < 0.0f) {
      r->positionX = static_cast<f32>(*TextStartX);
      m->tickerState = kTickerWaiting;
      m->tickerTimer = 0.0f;
    }
  }
}

}  // namespace

void HmclMessageLine::Construct(u32 line, u32 category, u32 drawCategory) {
  HmclElement::Construct(line, 1, category, drawCategory);
  for (u32 k = 0; k < 2; ++k) Tween::Construct(LineFade(line, k), 0);
  HmclMessageLine* m = HmclMessageLineAt(line);
  m->base.base.classTable = HmclMessageLineTable.address();
  m->base.drawPart.classTable = HmclMessageLineDrawTable.address();
  m->entries[0].state = kTextEntryHidden;
  m->entries[0].fadeTime = static_cast<f32>(*ElementFadeTime);
  m->entries[0].layoutElement = kMessageFrameSlot;
  m->entries[0].pad_3C = 0;
  m->entries[1].state = kTextEntryHidden;
  m->entries[1].fadeTime = static_cast<f32>(*MessageFadeTime);
  m->entries[1].layoutElement = kMessageTextSlot;
  m->entries[1].pad_3C = 0;
  std::memset(m->currentText, 0, sizeof(m->currentText));
  std::memset(m->pendingText, 0, sizeof(m->pendingText));
  m->tickerState = kTickerStill;
  m->tickerTimer = 0.0f;
  m->textWidth = 0.0f;
}

void HmclMessageLine::Destruct(u32 line) {
  HmclMessageLineAt(line)->base.base.classTable = HmclMessageLineTable.address();
  HmclMessageLineAt(line)->base.drawPart.classTable = HmclMessageLineDrawTable.address();
  Tween::Destruct(LineFade(line, 1));
  Tween::Destruct(LineFade(line, 0));
  HmclElement::Destruct(line);
}

u32 HmclMessageLine::DeletingDestructor(u32 line, u32 flags) {
  Destruct(line);
  if ((flags & 1) != 0) FreeHeapBlock(line, 1);
  return line;
}

void HmclMessageLine::SetText(u32 line, u32 text, u32 immediate) {
  const u32 current = LineCurrentText(line);
  const bool same = text != 0 ? CompareStrings(text, current) == 0 : guest::Load8(current) == 0;
  if (same) {
    guest::Store8(LinePendingText(line), 0);
    return;
  }
  if (HmclElement::IsEnabled(line) == 0) {
    HmclElement* e = HmclElementAt(line);
    e->request = 1;
    e->requestPending = 0;
    e->phase = kHmclPhaseSteady;
  }
  const bool content = text != 0 && guest::Load8(text) != 0;
  if (!content) {
    if (IsTextEntryOnShow(LineEntry(line, 1).state)) {
      LineEntry(line, 1).state = kTextEntryHideRequested;
      Rearm(line);
    }
    return;
  }
  if (immediate != 0) {
    ShowLineEntryAtOnce(line, 0);
  } else {
    const s32 frame = LineEntry(line, 0).state;
    LineEntry(line, 0).state = kTextEntryShowRequested;
    if (frame == kTextEntryHidden || frame == kTextEntryFadingOut) Rearm(line);
  }
  if (immediate != 0) {
    CopyMessageText(current, text);
    guest::Store8(LinePendingText(line), 0);
    ShowLineEntryAtOnce(line, 1);
    return;
  }
  const s32 state = LineEntry(line, 1).state;
  if (state == kTextEntryHidden) {
    CopyMessageText(current, text);
    guest::Store8(LinePendingText(line), 0);
    LineEntry(line, 1).state = kTextEntryShowRequested;
    Rearm(line);
  } else if (IsTextEntryOnShow(state)) {
    if (text != LinePendingText(line)) CopyMessageText(LinePendingText(line), text);
    LineEntry(line, 1).state = kTextEntryHideRequested;
    Rearm(line);
  }
  // Requested but not yet acted on: the text is not taken.
}

void HmclMessageLine::SetTextById(u32 line, s32 stringId, u32 immediate) {
  SetText(line, stringId == -1 ? 0 : HmclLocalizedText(static_cast<u32>(stringId)), immediate);
}

void HmclMessageLine::ClearText(u32 line, u32 immediate) { SetText(line, 0, immediate); }

void HmclMessageLine::HideAll(u32 line) {
  if (HmclElement::IsEnabled(line) == 0) return;
  guest::Store8(LinePendingText(line), 0);
  for (u32 k = 0; k < 2; ++k) {
    if (LineEntry(line, k).state != kTextEntryHidden) LineEntry(line, k).state = kTextEntryHideRequested;
  }
  Rearm(line);
}

void HmclMessageLine::Rearm(u32 line) {
  const f32 range = *FadeRange;
  for (u32 k = 0; k < 2; ++k) {
    const s32 state = LineEntry(line, k).state;
    if (state == kTextEntryShowRequested) {
      // Without the shared layout there is nowhere to show the text: the request waits.
      const u32 record = MessageTextRecord();
      if (record == 0) continue;
      const f32 fadeTime = LineEntry(line, k).fadeTime;
      if (fadeTime == 0.0f) {
        LineEntry(line, k).state = kTextEntryShown;
      } else {
        if (k == 1 && LineEntry(line, 0).state == kTextEntryFadingIn) {
          CopyLineFrameFade(line);
        } else {
          const f32 present = guest::View<Tween>(LineFade(line, k))->parameters.value;
          StartHmclTween(LineFade(line, k), present, range, RemainingFadeTime(fadeTime, present, range, range), 0.0f);
        }
        LineEntry(line, k).state = kTextEntryFadingIn;
      }
      SlotRecord* r = guest::View<SlotRecord>(record);
      r->text = LineCurrentText(line);
      r->numberMode = 0;
      ResetTicker(line);
    } else if (state == kTextEntryHideRequested) {
      if (k == 1 && LineEntry(line, 0).state == kTextEntryFadingOut) {
        CopyLineFrameFade(line);
      } else {
        StartHmclTween(LineFade(line, k), range, 0.0f, LineEntry(line, k).fadeTime, 0.0f);
      }
      LineEntry(line, k).state = kTextEntryFadingOut;
    }
  }
}

void HmclMessageLine::ResetTicker(u32 line) {
  const u32 table = HmclSharedLayout();
  const u32 record = MessageTextRecord();
  if (record == 0) return;
  HmclMessageLine* m = HmclMessageLineAt(line);
  const f32 width = FitSlotText(table, record);
  m = HmclMessageLineAt(line);
  m->textWidth = width;
  guest::View<SlotRecord>(record)->positionX = static_cast<f32>(*TextStartX);
  m->tickerState = kTickerStill;
  m->tickerTimer = 0.0f;
  if (!(width + static_cast<f32>(*TextStartX) < static_cast<f32>(*TickerVisibleWidth))) m->tickerState = kTickerWaiting;
}

void HmclMessageLine::Update(u32 line) {
  if (HmclElement::IsEnabled(line) == 0) return;
  HmclElement::Update(line);
  for (u32 k = 0; k < 2; ++k) {
    const s32 state = LineEntry(line, k).state;
    if (!IsTextEntryFading(state) || guest::View<Tween>(LineFade(line, k))->finished == 0) continue;
    if (state == kTextEntryFadingIn) {
      LineEntry(line, k).state = kTextEntryShown;
      continue;
    }
    LineEntry(line, k).state = kTextEntryHidden;
    if (guest::Load8(LinePendingText(line)) != 0) {
      SetText(line, LinePendingText(line), 0);
    } else {
      std::memset(HmclMessageLineAt(line)->currentText, 0, kMessageTextSize);
    }
  }
  StepMessageTicker(line);
}

void HmclMessageLine::Draw(u32 drawPart) {
  const u32 line = drawPart - HmclElement::kDrawPartOffset;
  if (HmclElement::IsEnabled(line) == 0 || CheckGlobalSubObjectReady() == 0 || GetHostTextHolder() == 0) return;
  const u32 table = HmclSharedLayout();
  if (table == 0) return;
  HmclDrawStates states;
  if (!states.Active()) return;
  for (u32 k = 0; k < 2; ++k) {
    const s32 state = LineEntry(line, k).state;
    f32 opacity = *DefaultElementScale;
    if (state == kTextEntryHidden) {
      opacity = 0.0f;
    } else if (IsTextEntryFading(state)) {
      opacity = guest::View<Tween>(LineFade(line, k))->parameters.value * static_cast<f32>(*FadeToOpacity);
    }
    if (const u32 record = SlotTable::RecordAt(table, LineEntry(line, k).layoutElement)) {
      guest::View<SlotRecord>(record)->tint[3] = opacity;
    }
  }
  DrawElementList(table, kMessageLineElement, 0, 0);
}

GUEST_FUNCTION_AUTO(HmclMessageLine::DeletingDestructor);
GUEST_FUNCTION_AUTO(HmclMessageLine::Update);
GUEST_FUNCTION_AUTO(HmclMessageLine::Draw);

GUEST_CLASS_TABLE_DERIVED(HmclMessageLineTable, HmclElementTable, kHmclSlotCount,
                          {{kHmclSlotDeletingDestructor, HmclMessageLine::DeletingDestructor},
                           {kHmclSlotUpdate, HmclMessageLine::Update}});

using MessageLineSecondary = RegisteredObjectSecondary;
GUEST_CLASS_TABLE_DERIVED(HmclMessageLineDrawTable, HmclElementDrawTable, MessageLineSecondary::kSlotCount,
                          {{MessageLineSecondary::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(HmclElement::kDrawPartOffset, HmclMessageLine::DeletingDestructor)},
                           {MessageLineSecondary::kDrawSlot, HmclMessageLine::Draw}});

}  // namespace game
