#include "game/flow/hmcl.h"

#include <cstddef>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/allocation_context.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/framework/core/adjustor.h"
#include "game/framework/core/framework_hold_word.h"
#include "game/framework/data/font_set.h"
#include "game/screens/hmcl/hmcl_list_panel.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, ComponentHostInstance, 0x824D4960);

namespace {

// The element's owner operations: deactivate comes before activate.
constexpr u32 kHmclDeactivateSlot = FrameworkElement::kOwnerOperationASlot;
constexpr u32 kHmclActivateSlot = FrameworkElement::kOwnerOperationBSlot;
constexpr s32 kHmclTextLayerDrawCategory = 84;
// The value the game flow makes its component with: every player's input.
constexpr s32 kHmclElementArgument = -1;

u32 ValueLayerOf(u32 component) { return component + offsetof(HmclComponent, valueLayer); }
u32 TextLayerOf(u32 component) { return component + offsetof(HmclComponent, textLayer); }
u32 ComponentElementOf(u32 component) { return component + HmclComponent::kElementOffset; }

s32 LayerCurrent(u32 layer) { return guest::CallVirtual<s32>(layer, kHmclSlotGetTargetValue); }

// The list words of the list panel the component's node table answers with, 0 without it.
u32 ListWord(u32 word) {
  const u32 component = GetHmclComponent();
  if (component == 0) return 0;
  const u32 list = guest::CallVirtual<u32>(component, kHmclNodeSlotGetCurrentList);
  return list != 0 ? static_cast<u32>(static_cast<s32>(HmclListPanelAt(list)->statusWords[word])) : 0;
}

// The component's element words as the component sets them.
void SetElementWords(u32 element, u32 inputState) {
  FrameworkElement* e = guest::View<FrameworkElement>(element);
  e->playerMask = 0;
  e->navigationMode = kHmclStateWord;
  e->inputState = inputState;
}

}  // namespace

u32 GetHostTextHolder() {
  const u32 host = *ComponentHostInstance;
  return host != 0 ? guest::Load32(host + kComponentHostTextHolderOffset) : 0;
}

u32 GetHostTextRecord(u32 index) {
  const u32 holder = GetHostTextHolder();
  if (holder == 0) return 0;
  const FontSet* set = guest::View<FontSet>(holder);
  if (set->fonts == 0 || index >= set->fontCount) return 0;
  return guest::View<Font>(set->fonts + index * static_cast<u32>(sizeof(Font)))->textObject;
}

// ---------------------------------------------------------------------------------------------
// The auxiliary element.

void HmclAuxElement::Construct(u32 aux, u32 category, s32 elementArgument) {
  RegisteredObject::Construct(aux, category, 1);
  FrameworkElement::Construct(aux + kElementOffset, category, elementArgument);
  guest::View<HmclAuxElement>(aux)->registered.classTable = HmclAuxRegisteredTable.address();
  guest::View<HmclAuxElement>(aux)->element.classTable = HmclAuxElementTable.address();
}

void HmclAuxElement::Destruct(u32 aux) {
  guest::View<HmclAuxElement>(aux)->registered.classTable = HmclAuxRegisteredTable.address();
  guest::View<HmclAuxElement>(aux)->element.classTable = HmclAuxElementTable.address();
  FrameworkElement::Destruct(aux + kElementOffset);
  RegisteredObject::Destruct(aux);
}

u32 HmclAuxElement::DeletingDestructor(u32 aux, u32 flags) {
  Destruct(aux);
  if ((flags & 1) != 0) FreeHeapBlock(aux, 1);
  return aux;
}

void HmclAuxElement::Update(u32) {}

// ---------------------------------------------------------------------------------------------
// The component.

void HmclComponent::Construct(u32 component, u32 category, u32 drawCategory, s32 elementArgument, u32 withSelection) {
  TaggedNode::Construct(component, MakeTag("HMCl"), component);
  RegisteredObject::Construct(component + kRegisteredOffset, category, 1);
  FrameworkElement::Construct(ComponentElementOf(component), category, elementArgument);
  HmclComponent* c = HmclComponentAt(component);
  c->node.classTable = HmclComponentNodeTable.address();
  c->registered.classTable = HmclComponentRegisteredTable.address();
  c->element.classTable = HmclComponentElementTable.address();
  TaggedNode::Reinit(component + offsetof(HmclComponent, components), 0);
  HmclTextBar::Construct(ValueLayerOf(component), category, drawCategory);
  HmclComponentAt(component)->selectionLayer = 0;
  HmclMessageLine::Construct(TextLayerOf(component), category, kHmclTextLayerDrawCategory);
  HmclAuxElement::Construct(component + offsetof(HmclComponent, aux), category, elementArgument);
  c = HmclComponentAt(component);
  c->statusWord = 0;
  SetElementWords(component + offsetof(HmclComponent, aux) + HmclAuxElement::kElementOffset, 1);
  if (withSelection != 0) {
    const u32 list = OperatorNew(sizeof(HmclListPanel));
    if (list != 0) HmclListPanel::Construct(list, category, drawCategory);
    HmclComponentAt(component)->selectionLayer = list;
  }
  c = HmclComponentAt(component);
  c->node.payload = component;
  c->elementArgument = elementArgument;
  c->selectionMode = kHmclSelectNow;
  c->pendingIndex = 0;
  SetElementWords(ComponentElementOf(component), 0);
}

void HmclComponent::Destruct(u32 component) {
  HmclComponent* c = HmclComponentAt(component);
  c->node.classTable = HmclComponentNodeTable.address();
  c->registered.classTable = HmclComponentRegisteredTable.address();
  c->element.classTable = HmclComponentElementTable.address();
  if (const u32 list = c->selectionLayer) {
    guest::CallVirtual<u32>(list, kHmclSlotDeletingDestructor, 1u);
    HmclComponentAt(component)->selectionLayer = 0;
  }
  HmclAuxElement::Destruct(component + offsetof(HmclComponent, aux));
  HmclMessageLine::Destruct(TextLayerOf(component));
  HmclTextBar::Destruct(ValueLayerOf(component));
  TaggedNode::Destruct(component + offsetof(HmclComponent, components));
  FrameworkElement::Destruct(ComponentElementOf(component));
  RegisteredObject::Destruct(component + kRegisteredOffset);
  TaggedNode::Destruct(component);
}

u32 HmclComponent::DeletingDestructor(u32 component, u32 flags) {
  Destruct(component);
  if ((flags & 1) != 0) FreeHeapBlock(component, 1);
  return component;
}

void HmclComponent::Update(u32 component) {
  const u32 bar = ValueLayerOf(component);
  const u32 list = HmclComponentAt(component)->selectionLayer;
  const u32 mode = HmclComponentAt(component)->selectionMode;
  if (mode == kHmclSelectNow) {
    if (list == 0 || LayerCurrent(list) == 0) {
      if (HmclTextBar::GetPhase(bar) != kHmclPhaseShowing) HmclElement::SetRequest(bar, 1);
    } else if ((HmclComponentAt(component)->element.held & kHmclListInput) != 0) {
      if (HmclTextBar::GetPhase(bar) != kHmclPhaseHiding) {
        HmclElement::SetRequest(bar, 0);
        HmclElement::SetRequest(list, 1);
      }
    } else {
      HmclElement::SetRequest(bar, 1);
      HmclElement::SetRequest(list, 0);
    }
  } else if (mode == kHmclSelectPending) {
    HmclElement::SetRequest(bar, 1);
    if (list != 0) {
      HmclElement::SetRequest(list, 0);
      if (HmclElementAt(list)->phase != kHmclPhaseHiding) {
        HmclElement::SetValueNow(list, HmclComponentAt(component)->pendingIndex, 1);
        HmclComponentAt(component)->selectionMode = kHmclSelectNow;
        HmclComponentAt(component)->pendingIndex = 0;
      }
    }
  }
  if (HmclGetListWord1() != 0) {
    *FrameworkHoldWord = 2;
  } else if (HmclGetListWord2() != 0) {
    const u32 dialog = *DialogOwnerInstance;
    *FrameworkHoldWord = dialog == 0 || guest::Load32(dialog + kDialogOwnerOpenWordOffset) != 0 ? 2 : 0;
  }
}

u32 HmclComponent::GetCurrentList(u32 component) { return HmclComponentAt(component)->selectionLayer; }

void HmclComponent::ServiceLayers(u32 component) {
  ServiceValueLayer(component);
  ServiceSelectionLayer(component);
}

void HmclComponent::ServiceValueLayer(u32 component) {
  guest::CallVirtual<void>(ValueLayerOf(component), kHmclSlotUpdate);
}

void HmclComponent::ServiceSelectionLayer(u32 component) {
  if (const u32 list = HmclComponentAt(component)->selectionLayer) guest::CallVirtual<void>(list, kHmclSlotUpdate);
}

void CreateHmclComponent(u32 heap, u32 category, u32 drawCategory, u32, u32, u32 withSelection) {
  if (*ComponentHostInstance == 0 || GetHmclComponent() != 0) return;
  const u32 host = *ComponentHostInstance;
  if (host == 0) return;
  const u32 saved = GetThreadHeapIndex();
  SetThreadHeapIndex(heap);
  const u32 component = OperatorNew(sizeof(HmclComponent));
  if (component != 0) HmclComponent::Construct(component, category, drawCategory, kHmclElementArgument, withSelection);
  // A failed allocation hands on null, which the list takes without linking anything.
  TaggedNode::Append(host + kComponentHostListOffset, component);
  SetThreadHeapIndex(saved);
}

void DestroyHmclComponent() {
  if (const u32 component = GetHmclComponent()) {
    guest::CallVirtual<void>(component, TaggedNode::kDeletingDestructorSlot, 1u);
  }
}

// ---------------------------------------------------------------------------------------------
// Accessors.

u32 GetHmclComponent() {
  const u32 host = *ComponentHostInstance;
  if (host == 0) return 0;
  const u32 node = TaggedNode::FindChild(host + kComponentHostListOffset, MakeTag("HMCl"));
  if (node == 0) return 0;
  return guest::View<TaggedNode>(node)->payload;
}

u32 GetHmclValueLayer() {
  const u32 component = GetHmclComponent();
  return component != 0 ? ValueLayerOf(component) : 0;
}

u32 GetHmclSelectionLayer() {
  const u32 component = GetHmclComponent();
  return component != 0 ? HmclComponentAt(component)->selectionLayer.get() : 0;
}

u32 HmclGetListWord1() { return ListWord(0); }
u32 HmclGetListWord2() { return ListWord(1); }

u32 HmclGetStatusWord() {
  const u32 component = GetHmclComponent();
  return component != 0 ? HmclComponentAt(component)->statusWord.get() : 0;
}

s32 HmclGetValue() {
  const u32 component = GetHmclComponent();
  return component != 0 ? LayerCurrent(ValueLayerOf(component)) : 0;
}

void HmclSetValue(s32 value) {
  const u32 component = GetHmclComponent();
  if (component == 0) return;
  const u32 bar = ValueLayerOf(component);
  if (LayerCurrent(bar) == value) return;
  HmclSelect(0, 0);
  HmclTextBar::ForceSteady(bar, 1);
  HmclElement::SetValue(bar, value, 0);
}

void HmclSelect(s32 index, u32 immediate) {
  const u32 component = GetHmclComponent();
  if (component == 0) return;
  const u32 list = HmclComponentAt(component)->selectionLayer;
  if (list == 0) return;
  if (LayerCurrent(list) != index) {
    const u32 again = GetHmclComponent();
    const u32 againList = again != 0 ? HmclComponentAt(again)->selectionLayer.get() : 0;
    if (againList != 0 && guest::CallVirtual<s32>(againList, kHmclSlotIsRequestPending) != 0) {
      HmclComponentAt(again)->pendingIndex = index;
      HmclComponentAt(again)->selectionMode = kHmclSelectPending;
      HmclElement::SetRequest(againList, 0);
    } else {
      HmclComponentAt(component)->selectionMode = kHmclSelectNow;
      HmclElement::SetValueNow(list, index, 1);
      HmclComponentAt(component)->pendingIndex = 0;
    }
  }
  if (immediate != 0) {
    HmclActivate();
  } else {
    HmclDeactivate();
  }
}

void HmclActivate() {
  const u32 component = GetHmclComponent();
  if (component == 0) return;
  if (HmclComponentAt(component)->element.inputState == kHmclElementActive) return;
  guest::CallVirtual<void>(ComponentElementOf(component), kHmclActivateSlot);
}

void HmclDeactivate() {
  const u32 component = GetHmclComponent();
  if (component == 0) return;
  const u32 list = HmclComponentAt(component)->selectionLayer;
  if (list == 0) return;
  HmclElement::SetRequest(list, 0);
  guest::CallVirtual<void>(ComponentElementOf(component), kHmclDeactivateSlot);
}

void HmclSetElementMask(s32 bit) {
  const u32 component = GetHmclComponent();
  if (component == 0) return;
  FrameworkElement::SetBitMaskFromIndex(ComponentElementOf(component), bit);
  FrameworkElement::SetBitMaskFromIndex(component + offsetof(HmclComponent, aux) + HmclAuxElement::kElementOffset, bit);
}

void HmclSetLayersActive(u32 flag) {
  const u32 component = GetHmclComponent();
  if (component == 0) return;
  HmclComponentAt(component)->valueLayer.base.drawPart.active = flag;
  if (const u32 list = HmclComponentAt(component)->selectionLayer) HmclElementAt(list)->drawPart.active = flag;
}

u32 HmclNotify(u32) {
  GetHmclComponent();
  return 0;
}

void HmclAssignResource(s32 stringId, s32 value) {
  if (const u32 component = GetHmclComponent()) {
    HmclMessageLine::SetTextById(TextLayerOf(component), stringId, static_cast<u32>(value));
  }
}

void HmclSetTextAndValue(u32 text, s32 value) {
  if (const u32 component = GetHmclComponent()) {
    HmclMessageLine::SetText(TextLayerOf(component), text, static_cast<u32>(value));
  }
}

void ForwardToHmclMember1724(s32 value) {
  if (const u32 component = GetHmclComponent()) {
    HmclMessageLine::ClearText(TextLayerOf(component), static_cast<u32>(value));
  }
}

void HmclResetSlots() {
  if (const u32 component = GetHmclComponent()) HmclMessageLine::HideAll(TextLayerOf(component));
}

GUEST_FUNCTION(0x82145DA0, HmclSetValue);
GUEST_FUNCTION(0x82145588, HmclAssignResource);
GUEST_FUNCTION(0x82145600, HmclSetTextAndValue);
GUEST_FUNCTION(0x821456E0, HmclResetSlots);
GUEST_FUNCTION(0x82145C78, HmclSelect);
GUEST_FUNCTION(0x82145678, ForwardToHmclMember1724);
GUEST_FUNCTION_AUTO(HmclComponent::DeletingDestructor);
GUEST_FUNCTION_AUTO(HmclComponent::Update);
GUEST_FUNCTION_AUTO(HmclComponent::GetCurrentList);
GUEST_FUNCTION_AUTO(HmclComponent::ServiceLayers);
GUEST_FUNCTION_AUTO(HmclComponent::ServiceValueLayer);
GUEST_FUNCTION_AUTO(HmclComponent::ServiceSelectionLayer);
GUEST_FUNCTION_AUTO(HmclAuxElement::DeletingDestructor);
GUEST_FUNCTION_AUTO(HmclAuxElement::Update);

GUEST_CLASS_TABLE_EXTENDED(HmclComponentNodeTable, TaggedNodeTable, TaggedNode::kSlotCount, kHmclNodeSlotCount,
                           {{TaggedNode::kDeletingDestructorSlot, HmclComponent::DeletingDestructor},
                            {kHmclNodeSlotGetCurrentList, HmclComponent::GetCurrentList},
                            {kHmclNodeSlotServiceLayers, HmclComponent::ServiceLayers},
                            {kHmclNodeSlotServiceValueLayer, HmclComponent::ServiceValueLayer},
                            {kHmclNodeSlotServiceSelectionLayer, HmclComponent::ServiceSelectionLayer}});
GUEST_CLASS_TABLE_DERIVED(HmclComponentRegisteredTable, RegisteredObjectTable, RegisteredObject::kSlotCount,
                          {{RegisteredObject::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(HmclComponent::kRegisteredOffset, HmclComponent::DeletingDestructor)},
                           {RegisteredObject::kUpdateSlot,
                            BASE_ADJUSTOR(HmclComponent::kRegisteredOffset, HmclComponent::Update)}});
GUEST_CLASS_TABLE_DERIVED(HmclComponentElementTable, FrameworkElementTable, FrameworkElement::kSlotCount,
                          {{FrameworkElement::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(HmclComponent::kElementOffset, HmclComponent::DeletingDestructor)}});
GUEST_CLASS_TABLE_DERIVED(HmclAuxRegisteredTable, RegisteredObjectTable, RegisteredObject::kSlotCount,
                          {{RegisteredObject::kDeletingDestructorSlot, HmclAuxElement::DeletingDestructor},
                           {RegisteredObject::kUpdateSlot, HmclAuxElement::Update}});
GUEST_CLASS_TABLE_DERIVED(HmclAuxElementTable, FrameworkElementTable, FrameworkElement::kSlotCount,
                          {{FrameworkElement::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(HmclAuxElement::kElementOffset, HmclAuxElement::DeletingDestructor)}});

}  // namespace game
