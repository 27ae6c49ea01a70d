#include "game/screens/hmcl/hmcl_list_panel.h"

#include <cmath>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/framework/core/adjustor.h"
#include "game/framework/slots/slot_table.h"
#include "game/render/ag2d.h"
#include "game/render/render_node.h"
#include "game/screens/hmcl/hmcl_text.h"
#include "game/screens/hmcl_definition_stores.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

HmclListPanel* ListPanelOf(u32 panel) { return HmclListPanelAt(panel); }
u32 ListSlideTween(u32 panel) { return panel + offsetof(HmclListPanel, slideTween); }
u32 ListLayoutTween(u32 panel) { return panel + offsetof(HmclListPanel, layoutTween); }
u32 ListFrame(u32 panel) { return panel + offsetof(HmclListPanel, frame); }
u32 ListLabel(u32 panel, u32 row) { return panel + offsetof(HmclListPanel, rowLabels) + row * kListLabelSize; }
u32 ListKey(u32 panel, u32 row) { return panel + offsetof(HmclListPanel, rowKeys) + row * kListKeySize; }

bool LayoutTurnsRound(const Tween* tween, s32 phase, s32 opposite) { return tween->running != 0 && phase == opposite; }

// Style 1 slides the panel in from the right by what its widest row leaves of the slide width;
// style 2 between the owner's two positions. A slide turned round starts where it stands.
void StartListSlide(u32 panel, f32 time, bool in) {
  const HmclListPanel* p = ListPanelOf(panel);
  const Tween* slide = guest::View<Tween>(ListSlideTween(panel));
  f32 shown = 0.0f, hidden = 0.0f;
  if (p->animationStyle == kListStyleWidthSlide) {
    const f32 travel = static_cast<f32>(kListSlideWidth - p->widestRow);
    hidden = travel > static_cast<f32>(*ListMinimumTravel) ? travel : static_cast<f32>(*ListMinimumTravel);
  } else {
    shown = p->slideTo;
    hidden = p->slideFrom;
  }
  const f32 to = in ? shown : hidden;
  f32 from = in ? hidden : shown;
  if (slide->running != 0) from = slide->parameters.value;
  StartHmclTween(ListSlideTween(panel), from, to, RemainingFadeTime(time, from, to, std::fabs(shown - hidden)), 0.0f);
}

void StartListAnimation(u32 panel, f32 time, bool in) {
  if (in) {
    HmclElement::FadeRowsIn(panel, time);
  } else {
    HmclElement::FadeRowsOut(panel, time);
  }
  const s32 style = ListPanelOf(panel)->animationStyle;
  if (style == kListStyleWidthSlide || style == kListStyleSlide) StartListSlide(panel, time, in);
}

}  // namespace

void HmclListPanel::Construct(u32 panel, u32 category, u32 drawCategory) {
  HmclElement::Construct(panel, static_cast<s32>(kListRowCount), category, drawCategory);
  Tween::Construct(ListSlideTween(panel), category);
  HmclListPanel* p = ListPanelOf(panel);
  p->base.base.classTable = HmclListPanelTable.address();
  p->base.drawPart.classTable = HmclListPanelDrawTable.address();
  p->animationStyle = kListStyleNone;
  p->layoutVariant = 0;
  NamedRenderResource::Construct(ListFrame(panel));
  Tween::Construct(ListLayoutTween(panel), 0);
  p = ListPanelOf(panel);
  p->layoutPhase = 0;
  p->layoutTable = 0;
  p->statusWords[0] = 0;
  p->statusWords[1] = 0;
  p->spareWord = 0;
  p->slideFrom = 0.0f;
  p->slideTo = 0.0f;
  for (u32 v = 0; v < 2; ++v) {
    p->variantWord[v] = 0;
    p->variantScale[v] = static_cast<f32>(*ListVariantScale);
    for (u32 r = 0; r < kListRowCount; ++r) p->variantRows[v][r] = 0;
    for (u32 s = 0; s < 3; ++s) p->variantSlots[s][v] = -1;
  }
  p->base.rowSpacing = 0;
  ClearContent(panel);
  p = ListPanelOf(panel);
  p->base.request = 0;
  p->base.requestPending = 0;
  p->base.phase = kHmclPhaseSteady;
  const u32 store = OperatorNew(sizeof(HmclDefinitionStore));
  *ListDefinitionStoreInstance = store != 0 ? ListDefinitionStore::Construct(store) : 0;
  if (store != 0) ListDefinitionStore::Load(store);
}

void HmclListPanel::Destruct(u32 panel) {
  ListPanelOf(panel)->base.base.classTable = HmclListPanelTable.address();
  ListPanelOf(panel)->base.drawPart.classTable = HmclListPanelDrawTable.address();
  if (const u32 store = *ListDefinitionStoreInstance) guest::CallVirtual<u32>(store, 0, 1u);
  *ListDefinitionStoreInstance = 0;
  Tween::Destruct(ListLayoutTween(panel));
  RenderStateA::Destruct(ListFrame(panel));
  Tween::Destruct(ListSlideTween(panel));
  HmclElement::Destruct(panel);
}

u32 HmclListPanel::DeletingDestructor(u32 panel, u32 flags) {
  Destruct(panel);
  if ((flags & 1) != 0) FreeHeapBlock(panel, 1);
  return panel;
}

void HmclListPanel::ClearContent(u32 panel) {
  HmclListPanel* p = ListPanelOf(panel);
  p->base.rowCount = 0;
  p->base.scaleX = *DefaultElementScale;
  p->base.scaleY = *DefaultElementScale;
  RenderItemBase* frame = guest::View<RenderItemBase>(ListFrame(panel));
  frame->base.scale[0] = *ListFrameScaleX;
  frame->base.scale[1] = *ListFrameScaleY;
  frame->blendMode = 0;
  frame->drawOption = -1;
  guest::CallVirtual<void>(ListFrame(panel), kNodeSlotSetPositionXYZ, static_cast<f32>(*ListFrameA),
                           static_cast<f32>(*ListFrameB), 0.0f);
  p = ListPanelOf(panel);
  p->titleState = 0;
  p->widestRow = kListClearedWidestRow;
  std::memset(p->rowLabels, 0, sizeof(p->rowLabels));
  std::memset(p->rowKeys, 0, sizeof(p->rowKeys));
  std::memset(p->rowWork, 0, sizeof(p->rowWork));
  for (auto& kind : p->rowKinds) kind = kListRowSingle;
  p->rowCursor = 0;
}

void HmclListPanel::ApplyTarget(u32 panel) {
  guest::CallVirtual<void>(panel, kHmclSlotClearContent);
  const s32 value = ListPanelOf(panel)->base.targetValue;
  ListPanelOf(panel)->base.currentValue = value;
  if (value == 0 || value == 1) return;
  const u32 store = *ListDefinitionStoreInstance;
  guest::StackFrame frame;
  const u32 definition = frame.Alloc(sizeof(ListDefinition));
  if (store == 0 || HmclDefinitionStore::Lookup(store, value, definition) == 0) {
    WarnMissingHmclDefinition(HmclDefinitionUser::kListPanel, value);
    return;
  }
  SetTitle(panel, guest::View<ListDefinition>(definition)->title);
  guest::CallVirtual<void>(panel, kHmclSlotSetStyle, static_cast<u32>(guest::View<ListDefinition>(definition)->style));
  for (u32 k = 0; k < kListRowCount; ++k) {
    const u16 key = guest::View<ListDefinition>(definition)->rows[k][0];
    const u16 label = guest::View<ListDefinition>(definition)->rows[k][1];
    if (key != kHmclNoText && label != kHmclNoText) {
      guest::CallVirtual<void>(panel, kHmclSlotAddRow, static_cast<u32>(label), static_cast<u32>(key));
    }
  }
  ListPanelOf(panel)->layoutVariant = ListPanelOf(panel)->base.rowCount > kListShortLayoutRows ? 1 : 0;
}

void HmclListPanel::SetTitle(u32 panel, s32 title) {
  if (title != -1) {
    ListPanelOf(panel)->titleId = title;
    return;
  }
  const s32 width = MeasureHostText(panel, HmclLocalizedText(kListDefaultTitleText), 1);
  ListPanelOf(panel)->titleId = width;
}

void HmclListPanel::AddRow(u32 panel, u32 labelId, u32 keyId) {
  const s32 row = ListPanelOf(panel)->base.rowCount;
  if (row >= static_cast<s32>(kListRowCount)) return;
  const u32 r = static_cast<u32>(row);
  const u32 label = HmclLocalizedText(labelId);
  const u32 key = HmclLocalizedText(keyId);
  CopyLeadingCharacters(ListLabel(panel, r), kListLabelSize, label, kListLabelCharacters);
  CopyLeadingCharacters(ListKey(panel, r), kListKeySize, key, kListKeyCharacters);
  s32 width = MeasureHostText(panel, ListKey(panel, r), 1) + MeasureHostText(panel, ListLabel(panel, r), 1);
  // The last row has no row after it: a wide item there keeps one row.
  if (width >= kListTwoRowWidth && r + 1 < kListRowCount) {
    ListPanelOf(panel)->rowKinds[r] = kListRowFirstOfTwo;
    ListPanelOf(panel)->rowKinds[r + 1] = kListRowSecondOfTwo;
    ListPanelOf(panel)->base.rowCount = row + 1;
    CopyLeadingCharacters(ListLabel(panel, r + 1), kListLabelSize, label, kListSecondRowLabelCharacters);
    CopyLeadingCharacters(ListKey(panel, r + 1), kListKeySize, key, kListKeyCharacters);
    width -= kListRowWidth;
  }
  if (width > ListPanelOf(panel)->widestRow) ListPanelOf(panel)->widestRow = width;
  ListPanelOf(panel)->base.rowCount = ListPanelOf(panel)->base.rowCount + 1;
}

void HmclListPanel::SetStyle(u32 panel, u32 style) { ListPanelOf(panel)->animationStyle = static_cast<s32>(style); }

void HmclListPanel::BeginTransition(u32 panel, u32 show) {
  if (HmclElement::IsEnabled(panel) == 0) {
    guest::CallVirtual<void>(panel, kHmclSlotApplyTarget);
    return;
  }
  const f32 time = *ElementFadeTime;
  if (show != 0) {
    guest::CallVirtual<void>(panel, kHmclSlotStartShowAnimation, time);
    StartLayoutTransition(panel, 1);
    return;
  }
  guest::CallVirtual<void>(panel, kHmclSlotStartHideAnimation, time);
  const s32 current = ListPanelOf(panel)->base.currentValue;
  const s32 target = ListPanelOf(panel)->base.targetValue;
  if (current != 0 && target != 0 && guest::CallVirtual<u32>(panel, kHmclSlotCanLeave, static_cast<u32>(target)) == 0) {
    return;
  }
  StartLayoutTransition(panel, 0);
}

void HmclListPanel::StartLayoutTransition(u32 panel, u32 show) {
  const f32 end = ListPanelOf(panel)->animationStyle != kListStyleNone ? static_cast<f32>(*ListLayoutEnd)
                                                                  : static_cast<f32>(*DefaultElementScale);
  const Tween* layout = guest::View<Tween>(ListLayoutTween(panel));
  const f32 time = *ElementFadeTime;
  const s32 phase = show != 0 ? kHmclPhaseShowing : kHmclPhaseHiding;
  const s32 opposite = show != 0 ? kHmclPhaseHiding : kHmclPhaseShowing;
  const bool turning = LayoutTurnsRound(layout, ListPanelOf(panel)->layoutPhase, opposite);
  const f32 to = show != 0 ? end : 0.0f;
  const f32 from = turning ? static_cast<f32>(layout->parameters.value) : (show != 0 ? 0.0f : end);
  StartHmclTween(ListLayoutTween(panel), from, to, turning ? RemainingFadeTime(time, from, to, end) : time, 0.0f);
  ListPanelOf(panel)->layoutPhase = phase;
  ListPanelOf(panel)->base.phase = phase;
  const u32 table = ListPanelOf(panel)->layoutTable;
  if (ListPanelOf(panel)->animationStyle != kListStyleNone || table == 0) return;
  const s32 variant = ListPanelOf(panel)->layoutVariant == 0 ? 0 : 1;
  const s32 slot = ListPanelOf(panel)->variantSlots[show != 0 ? kListVariantShowSlot : kListVariantHideSlot][variant];
  if (slot < 0) return;
  if (const u32 entry = SlotTable::GetEntry(table, slot)) Ag2dReader::Reset(entry);
}

// A request's transition ends once the layout and the rows have finished: the panel then stands
// shown or hidden as asked and takes a new selection at once again.
void HmclListPanel::Update(u32 panel) {
  HmclElement::Update(panel);
  HmclListPanel* p = ListPanelOf(panel);
  if (p->base.requestPending == 0 || p->base.currentValue != p->base.targetValue) return;
  if (guest::View<Tween>(ListLayoutTween(panel))->finished == 0) return;
  if (TweenTable::AllFinished(panel + offsetof(HmclElement, tweens)) == 0) return;
  p = ListPanelOf(panel);
  p->base.requestPending = 0;
  p->base.phase = kHmclPhaseSteady;
}

// Every style fades the rows, so that the element's update sees its tweens finish; styles 1 and 2
// also slide the panel.
void HmclListPanel::StartShowAnimation(u32 panel, f32 time) { StartListAnimation(panel, time, true); }
void HmclListPanel::StartHideAnimation(u32 panel, f32 time) { StartListAnimation(panel, time, false); }

GUEST_FUNCTION_AUTO(HmclListPanel::DeletingDestructor);
GUEST_FUNCTION_AUTO(HmclListPanel::Update);
GUEST_FUNCTION_AUTO(HmclListPanel::ClearContent);
GUEST_FUNCTION_AUTO(HmclListPanel::ApplyTarget);
GUEST_FUNCTION_AUTO(HmclListPanel::AddRow);
GUEST_FUNCTION_AUTO(HmclListPanel::SetStyle);
GUEST_FUNCTION_AUTO(HmclListPanel::BeginTransition);
GUEST_FUNCTION_AUTO(HmclListPanel::StartShowAnimation);
GUEST_FUNCTION_AUTO(HmclListPanel::StartHideAnimation);

GUEST_CLASS_TABLE_DERIVED(HmclListPanelTable, HmclElementTable, kHmclSlotCount,
                          {{kHmclSlotDeletingDestructor, HmclListPanel::DeletingDestructor},
                           {kHmclSlotUpdate, HmclListPanel::Update},
                           {kHmclSlotApplyTarget, HmclListPanel::ApplyTarget},
                           {kHmclSlotAddRow, HmclListPanel::AddRow},
                           {kHmclSlotBeginTransition, HmclListPanel::BeginTransition},
                           {kHmclSlotStartShowAnimation, HmclListPanel::StartShowAnimation},
                           {kHmclSlotStartHideAnimation, HmclListPanel::StartHideAnimation},
                           {kHmclSlotClearContent, HmclListPanel::ClearContent},
                           {kHmclSlotSetStyle, HmclListPanel::SetStyle}});

using ListPanelSecondary = RegisteredObjectSecondary;
GUEST_CLASS_TABLE_DERIVED(HmclListPanelDrawTable, HmclElementDrawTable, ListPanelSecondary::kSlotCount,
                          {{ListPanelSecondary::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(HmclElement::kDrawPartOffset, HmclListPanel::DeletingDestructor)}});

}  // namespace game
