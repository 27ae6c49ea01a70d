// The HMCl component of the game flow: the front end's help and status strip. It hangs, tagged
// "HMCl", in the component list of the host singleton and carries three display elements: the
// text bar of button hints (the value layer), an optional list panel (the selection layer) and the
// message line (the text layer). Screens never hold it: the free accessors below look it up each
// time and do nothing (answer 0 or null) while the host, the node or its payload is missing.
//
// The layers' operations as the accessors use them, under the elements' own names:
//
//   value layer                       HmclTextBar (5 tweens)
//   selection layer                   HmclListPanel (8 tweens)
//   text layer                        HmclMessageLine (1 tween)
//   layer: current value              HmclElement::GetTargetValue (class-table slot)
//   layer: set target                 HmclElement::SetValue
//   layer: set immediately            HmclElement::SetValueNow
//   layer: set active                 HmclElement::SetRequest
//   layer: busy                       HmclElement::IsRequestPending (class-table slot)
//   layer: phase                      HmclTextBar::GetPhase; the list panel's phase word
//   layer: service                    the element's update (class-table slot)
//   value layer: reset if idle        HmclTextBar::ForceSteady
//   text layer: set text              HmclMessageLine::SetText
//   text layer: assign resource       HmclMessageLine::SetTextById
//   text layer: reset                 HmclMessageLine::HideAll
//   ForwardToHmclMember1724 (value)   HmclMessageLine::ClearText: callers pass 0 or 1, never a text
//   layer instances and loaded words  HintDefinitionStoreInstance, ListDefinitionStoreInstance
//                                     and their stores' loaded words
#pragma once

#include "game/core/registered_object.h"
#include "game/core/tagged_node.h"
#include "game/framework/core/framework_element.h"
#include "game/screens/hmcl/hmcl_message_line.h"
#include "game/screens/hmcl/hmcl_text_bar.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The host's component list head (a TaggedNode) after its two registration bases and six words,
// and its text holder (a font set whose fonts' labels are its text records) after the list.
inline constexpr u32 kComponentHostListOffset = 0x3C;
inline constexpr u32 kComponentHostTextHolderOffset = 0x5C;

// The component host singleton, 0 while there is none.
extern guest::Global<be<u32>> ComponentHostInstance;

// The host's text holder, 0 without the host or the holder.
u32 GetHostTextHolder();
// The text record of text element `index` of the holder, 0 when any of them is missing.
u32 GetHostTextRecord(u32 index);

// Selection modes.
inline constexpr u32 kHmclSelectNow = 0;
inline constexpr u32 kHmclSelectPending = 2;

// The component element's words: its flag mask, state word and second state word are the
// element's player mask, navigation mode and input state; its state flags are the inputs held.
inline constexpr u32 kHmclStateWord = 3;
inline constexpr u32 kHmclElementActive = 2;
inline constexpr u32 kHmclListInput = 0x8000;

// A second element that only takes the component's element mask.
struct HmclAuxElement {
  /*0x00*/ RegisteredObject registered;
  /*0x10*/ FrameworkElement element;

  static constexpr u32 kElementOffset = 0x10;

  static void Construct(u32 aux, u32 category, s32 elementArgument);
  static void Destruct(u32 aux);
  static u32 DeletingDestructor(u32 aux, u32 flags);
  static void Update(u32 aux);
};
GUEST_OFFSET(HmclAuxElement, element, 0x10);
GUEST_SIZE(HmclAuxElement, 0xF4);

// Class-table slots of the component's node table after a tagged node's.
enum HmclNodeSlot : u32 {
  kHmclNodeSlotGetCurrentList = TaggedNode::kSlotCount,
  kHmclNodeSlotServiceLayers,
  kHmclNodeSlotServiceValueLayer,
  kHmclNodeSlotServiceSelectionLayer,
  kHmclNodeSlotCount,
};

struct HmclComponent {
  /*0x000*/ TaggedNode node;              // tag HMCl, payload the component
  /*0x020*/ RegisteredObject registered;  // Update once a frame
  /*0x030*/ FrameworkElement element;
  /*0x114*/ TaggedNode components;        // a list head of its own
  /*0x134*/ HmclTextBar valueLayer;
  /*0x6B8*/ be<u32> selectionLayer;       // owned HmclListPanel, or 0
  /*0x6BC*/ HmclMessageLine textLayer;
  /*0xD74*/ HmclAuxElement aux;
  /*0xE68*/ be<u32> statusWord;           // 0; nothing changes it
  /*0xE6C*/ be<s32> pendingIndex;
  /*0xE70*/ be<s32> elementArgument;
  /*0xE74*/ be<u32> selectionMode;

  static constexpr u32 kRegisteredOffset = 0x20;
  static constexpr u32 kElementOffset = 0x30;

  static void Construct(u32 component, u32 category, u32 drawCategory, s32 elementArgument, u32 withSelection);
  static void Destruct(u32 component);
  static u32 DeletingDestructor(u32 component, u32 flags);
  static void Update(u32 component);
  static u32 GetCurrentList(u32 component);
  static void ServiceLayers(u32 component);
  static void ServiceValueLayer(u32 component);
  static void ServiceSelectionLayer(u32 component);
};
GUEST_OFFSET(HmclComponent, registered, 0x020);
GUEST_OFFSET(HmclComponent, element, 0x030);
GUEST_OFFSET(HmclComponent, valueLayer, 0x134);
GUEST_OFFSET(HmclComponent, selectionLayer, 1720);
GUEST_OFFSET(HmclComponent, textLayer, 1724);
GUEST_OFFSET(HmclComponent, aux, 0xD74);
GUEST_OFFSET(HmclComponent, pendingIndex, 3692);
GUEST_SIZE(HmclComponent, 0xE78);

// Makes the component in `heap` and appends it to the host's list, unless there is no host or the
// host already has one. The fourth and fifth arguments are not used.
void CreateHmclComponent(u32 heap, u32 category, u32 drawCategory, u32 unusedA, u32 unusedB, u32 withSelection);
void DestroyHmclComponent();

// The accessors.
u32 GetHmclComponent();
u32 GetHmclValueLayer();
u32 GetHmclSelectionLayer();
u32 HmclGetListWord1();
u32 HmclGetListWord2();
u32 HmclGetStatusWord();
s32 HmclGetValue();
// Shows `value` on the text bar when it is not the value already; the selection goes back to 0.
void HmclSetValue(s32 value);
// Selects list entry `index` (pending while the list is busy); `immediate` non-zero activates the
// component's element, 0 deactivates it. Nothing without the list panel.
void HmclSelect(s32 index, u32 immediate);
void HmclActivate();
void HmclDeactivate();
void HmclSetElementMask(s32 bit);
void HmclSetLayersActive(u32 flag);
u32 HmclNotify(u32 flag);
// Shows string `stringId` (-1: none) on the message line; `value` non-zero shows it at once.
void HmclAssignResource(s32 stringId, s32 value);
void HmclSetTextAndValue(u32 text, s32 value);
// Hides the message line's text.
void ForwardToHmclMember1724(s32 value);
// Hides the message line's frame and text and drops its pending text.
void HmclResetSlots();

extern guest::ClassTable HmclComponentNodeTable;
extern guest::ClassTable HmclComponentRegisteredTable;
extern guest::ClassTable HmclComponentElementTable;
extern guest::ClassTable HmclAuxRegisteredTable;
extern guest::ClassTable HmclAuxElementTable;

inline HmclComponent* HmclComponentAt(u32 component) { return guest::View<HmclComponent>(component); }

}  // namespace game
