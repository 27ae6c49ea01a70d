#include "game/framework/core/framework_element.h"

#include "game/audio/framework_sound.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/input/player_input_slots.h"
#include "game/services/platform_services.h"
#include "game/system/controller_list.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, FrameworkTitleInput, guest::kDataSegment);

namespace {

FrameworkElement* FrameworkElementAt(u32 element) { return guest::View<FrameworkElement>(element); }

// Only the low six bits of an index count as a shift; 32 to 63 give no bit.
u32 BitOfIndex(s32 index) {
  const u32 shift = static_cast<u32>(index) & 63;
  return shift < 32 ? 1u << shift : 0u;
}

// Feedback sound categories (entries of the framework sound table).
constexpr u32 kCategoryGeneral = 0;
constexpr u32 kCategoryBack = 1;
constexpr u32 kCategoryMove = 2;
constexpr u32 kCategorySpecial = 3;
constexpr u32 kCategoryShoulder = 4;

u32 CategoryOfInput(u32 input) {
  switch (input) {
    case 0x1: case 0x2: case 0x4: case 0x8:
    case 0x10000: case 0x20000: case 0x40000: case 0x80000:
    case 0x100000: case 0x200000: case 0x400000: case 0x800000:
      return kCategoryMove;
    case 0x20:
      return kCategoryBack;
    case 0x100: case 0x200: case 0x400: case 0x800:
      return kCategoryShoulder;
    case kInputSpecial:
      return kCategorySpecial;
    default:
      return kCategoryGeneral;
  }
}

// One input bit and the pad control behind it.
struct PadControl {
  u32 bit;
  u32 control;
};

// The d-pad and the eight stick directions: their pressed set follows directionSet.
constexpr PadControl kDirections[] = {
    {0x1, 0},       {0x8, 1},       {0x2, 2},       {0x4, 3},       {0x10000, 16},  {0x20000, 17},
    {0x40000, 18},  {0x80000, 19},  {0x100000, 20}, {0x200000, 21}, {0x400000, 22}, {0x800000, 23},
};
// Buttons read pressed-state set B.
constexpr PadControl kButtons[] = {
    {0x4000, 8}, {0x8000, 9}, {0x100, 10}, {0x200, 11}, {0x400, 12}, {0x800, 13}, {0x1000, 14}, {0x2000, 15},
};
// The four menu controls (the player's bound actions).
constexpr PadControl kMenuControls[] = {{0x10, 0}, {0x20, 1}, {0x40, 2}, {0x80, 3}};

// Positive and negative axis identifiers of the four axes.
constexpr u32 kAxisPairs[kElementAxisCount][2] = {{17, 19}, {16, 18}, {21, 23}, {20, 22}};

u32 Query(u32 pad, u32 slot) { return guest::CallVirtual<u32>(pad, slot); }

int BitNumber(u32 bit) { return __builtin_ctz(bit); }

void MarkPressed(FrameworkElement* e, u32 bit, s32 player) {
  e->pressed = e->pressed | bit;
  if (e->firstPlayer[BitNumber(bit)] < 0) e->firstPlayer[BitNumber(bit)] = player;
}

void FoldAxis(u32 pad, be<f32>& value, u32 positive, u32 negative) {
  const float threshold = *ElementAxisThreshold;
  const float v = value;
  const float a = guest::CallVirtual<float>(pad, player_input_slots::kGetAxisValue, positive);
  if (a > threshold) {
    if (a > v) value = a;
    return;
  }
  const float b = guest::CallVirtual<float>(pad, player_input_slots::kGetAxisValue, negative);
  if (b > threshold && b > -v) value = -b;
}

// Moves one cursor by one step back or forward; reports and records the move.
void StepCursor(u32 element, ElementCursor& cursor, bool back, u32 code) {
  const s32 count = cursor.count;
  s32 position = cursor.position;
  bool accepted = true;
  if (back) {
    position -= 1;
    if (position < 0) {
      if (cursor.wrap != 0) {
        position = count - 1;
      } else {
        position = 0;
        accepted = false;
      }
    }
  } else {
    position += 1;
    if (position >= count) {
      if (cursor.wrap != 0) {
        position = 0;
      } else {
        position = count - 1;
        accepted = false;
      }
    }
  }
  cursor.position = position;
  if (accepted) {
    guest::CallVirtual<void>(element, FrameworkElement::kOnInputAcceptedSlot, code);
    FrameworkElementAt(element)->moved = FrameworkElementAt(element)->moved | code;
  } else {
    guest::CallVirtual<void>(element, FrameworkElement::kOnInputRefusedSlot, code);
  }
}

}  // namespace

// Handler masks: each handler takes the input whose code it reports, except handler 9, which
// takes X (0x4000) and reports Y's code as handler 8 does.
GUEST_DATA(InputHandlerEntry[kInputHandlerCount], InputHandlerTable, guest::kDataSegment,
           {{{0x40}, {0x40}},
            {{0x80}, {0x80}},
            {{0x100}, {0x100}},
            {{0x400}, {0x400}},
            {{0x1000}, {0x1000}},
            {{0x200}, {0x200}},
            {{0x800}, {0x800}},
            {{0x2000}, {0x2000}},
            {{0x8000}, {0x8000}},
            {{0x4000}, {0x8000}},
            {{0x10}, {0x10}},
            {{0x20}, {0x20}}});

// Rows: 0 cursor A by d-pad up/down; 1 cursor A by d-pad left/right; 2 cursor B by d-pad up/down;
// 3 cursor B by d-pad left/right; 4 (the default) A up/down and B left/right on the d-pad;
// 5 cursor A up/down by d-pad and sticks; 6 as 4 with the sticks too.
GUEST_DATA(be<u32>[kNavigationRowCount][4], NavigationTable, guest::kDataSegment,
           {{{0x1}, {0}, {0x2}, {0}},
            {{0x4}, {0}, {0x8}, {0}},
            {{0}, {0x2}, {0}, {0x1}},
            {{0}, {0x8}, {0}, {0x4}},
            {{0x1}, {0x8}, {0x2}, {0x4}},
            {{0x110001}, {0}, {0x440002}, {0}},
            {{0x110001}, {0x220008}, {0x440002}, {0x880004}}});

// A quarter of full deflection: above a resting stick's drift, below a deliberate push.
GUEST_CONST(be<f32>, ElementAxisThreshold, guest::kDataSegment, 0.25f);

GUEST_GLOBAL(be<s32>, GlobalInputLayer, guest::kDataSegment);

u32 GetElementPad(s32 player) { return GetEngineListEntry(static_cast<u32>(player)); }

void FrameworkElement::Construct(u32 element, u32 tickerCategory, s32 playerIndex) {
  FrameworkElementAt(element)->classTable = FrameworkElementTable.address();
  // The ticker comes first: it is registered before the element's own fields are set.
  const u32 ticker = OperatorNew(sizeof(ElementTicker));
  if (ticker != 0) {
    RegisteredObject::Construct(ticker, tickerCategory, 1);
    guest::View<ElementTicker>(ticker)->element = element;
    guest::View<ElementTicker>(ticker)->base.classTable = ElementTickerTable.address();
  }
  FrameworkElement* e = FrameworkElementAt(element);
  e->ticker = ticker;
  e->spareA = -1;
  e->spareB = -1;
  e->navigationMode = kDefaultNavigationMode;
  e->directionSet = 1;
  e->cursorA = ElementCursor{};
  e->cursorB = ElementCursor{};
  e->cueMask = kDefaultCueMask;
  e->pressed = 0;
  for (auto& axis : e->axes) axis = 0.0f;
  e->moved = 0;
  for (auto& player : e->firstPlayer) player = -1;
  e->inputLayer = 0;
  e->inputState = 0;
  SetBitMaskFromIndex(element, playerIndex);
}

void FrameworkElement::ConstructDefault(u32 element) { Construct(element, 0, 0); }

void FrameworkElement::Destruct(u32 element) {
  FrameworkElementAt(element)->classTable = FrameworkElementTable.address();
  if (const u32 ticker = FrameworkElementAt(element)->ticker) guest::CallVirtual<u32>(ticker, 0, 1u);
  FrameworkElementAt(element)->ticker = 0;
}

u32 FrameworkElement::DeletingDestructor(u32 element, u32 flags) {
  Destruct(element);
  if ((flags & 1) != 0) FreeHeapBlock(element, 1);
  return element;
}

void FrameworkElement::SetBitMaskFromIndex(u32 element, s32 index) {
  FrameworkElementAt(element)->playerMask = index == -1 ? 0xFFFFFFFFu : BitOfIndex(index);
}

void FrameworkElement::AddBitMaskFromIndex(u32 element, s32 index) {
  FrameworkElementAt(element)->playerMask =
      index == -1 ? 0xFFFFFFFFu : (FrameworkElementAt(element)->playerMask | BitOfIndex(index));
}

u32 FrameworkElement::TestBitMaskFromIndex(u32 element, s32 index) {
  const u32 mask = FrameworkElementAt(element)->playerMask;
  if (index == -1) return (mask & 0xF) == 0xF ? 1 : 0;
  return (mask & BitOfIndex(index)) != 0 ? 1 : 0;
}

void FrameworkElement::NotifyInputBitCategory(u32 element, u32 input, u32 forced) {
  if ((FrameworkElementAt(element)->cueMask & input) == 0) return;
  CallCategoryCallback(forced != 0 ? kCategorySpecial : CategoryOfInput(input), 0);
}

void FrameworkElement::PollInput(u32 element) {
  FrameworkElement* e = FrameworkElementAt(element);
  e->pressed = 0;
  for (auto& player : e->firstPlayer) player = -1;
  e->held = 0;
  e->moved = 0;
  for (auto& axis : e->axes) axis = 0.0f;

  if (InvokeMemberHandler(*PlatformServicesInstance) != 0) return;
  const u32 state = FrameworkElementAt(element)->inputState;
  if (state == 0) return;
  if (state == 1) {
    FrameworkElementAt(element)->inputState = 2;
    return;
  }
  if (FrameworkElementAt(element)->inputLayer < static_cast<s32>(*GlobalInputLayer)) return;

  for (s32 player = 0; player < 4; ++player) {
    if (TestBitMaskFromIndex(element, player) == 0) continue;
    const u32 pad = GetElementPad(player);
    if (pad == 0) continue;  // a player without a device has nothing to read
    ScanButtons(element, pad, player);
    for (u32 axis = 0; axis < kElementAxisCount; ++axis) {
      FoldAxis(pad, FrameworkElementAt(element)->axes[axis], kAxisPairs[axis][0], kAxisPairs[axis][1]);
    }
  }
  guest::CallVirtual<void>(element, kDispatchInputSlot);
}

void FrameworkElement::ScanDirections(u32 element, u32 pad, s32 player) {
  using namespace player_input_slots;
  const bool setA = FrameworkElementAt(element)->directionSet != 0;
  for (const PadControl& d : kDirections) {
    const u32 slot = setA ? IsControlPressedA(d.control) : IsControlPressedB(d.control);
    if (Query(pad, slot) != 0) MarkPressed(FrameworkElementAt(element), d.bit, player);
  }
  for (const PadControl& d : kDirections) {
    if (Query(pad, IsControlHeld(d.control)) != 0)
      FrameworkElementAt(element)->held = FrameworkElementAt(element)->held | d.bit;
  }
}

void FrameworkElement::ScanButtons(u32 element, u32 pad, s32 player) {
  using namespace player_input_slots;
  ScanDirections(element, pad, player);
  for (const PadControl& b : kMenuControls) {
    if (Query(pad, IsMenuControlPressed(b.control)) != 0) MarkPressed(FrameworkElementAt(element), b.bit, player);
  }
  for (const PadControl& b : kButtons) {
    if (Query(pad, IsControlPressedB(b.control)) != 0) MarkPressed(FrameworkElementAt(element), b.bit, player);
  }
  for (const PadControl& b : kMenuControls) {
    if (Query(pad, IsMenuControlHeld(b.control)) != 0)
      FrameworkElementAt(element)->held = FrameworkElementAt(element)->held | b.bit;
  }
  for (const PadControl& b : kButtons) {
    if (Query(pad, IsControlHeld(b.control)) != 0)
      FrameworkElementAt(element)->held = FrameworkElementAt(element)->held | b.bit;
  }
}

void FrameworkElement::DispatchInput(u32 element) {
  const u32 pressed = FrameworkElementAt(element)->pressed;
  for (u32 i = 0; i < kInputHandlerCount; ++i) {
    if (((*InputHandlerTable)[i].mask & pressed) != 0) {
      RunInputHandler(element, i);
      return;
    }
  }
  if (guest::CallVirtual<u32>(element, kWantsNoInputCallSlot) != 0) {
    guest::CallVirtual<void>(element, kOnNoInputSlot);
  }
}

void FrameworkElement::RunInputHandler(u32 element, u32 index) {
  if (index >= kInputHandlerCount) return;
  const u32 code = (*InputHandlerTable)[index].code;
  if (guest::CallVirtual<u32>(element, kFirstIsInputAllowedSlot + index) != 0) {
    guest::CallVirtual<void>(element, kFirstInputActionSlot + index);
    guest::CallVirtual<void>(element, kOnInputAcceptedSlot, code);
  } else {
    guest::CallVirtual<void>(element, kOnInputRefusedSlot, code);
  }
}

void FrameworkElement::MatchMaskTable(u32 element) {
  const u32 mode = FrameworkElementAt(element)->navigationMode;
  if (mode >= kNavigationRowCount) return;  // no row: nothing moves
  const auto& row = (*NavigationTable)[mode];
  const u32 pressed = FrameworkElementAt(element)->pressed;
  {
    ElementCursor& a = FrameworkElementAt(element)->cursorA;
    if (a.enabled != 0 && a.count != 0) {
      if ((pressed & row[0]) != 0) {
        StepCursor(element, a, true, kInputUp);
      } else if ((pressed & row[2]) != 0) {
        StepCursor(element, a, false, kInputDown);
      }
    }
  }
  {
    ElementCursor& b = FrameworkElementAt(element)->cursorB;
    if (b.enabled != 0 && b.count != 0) {
      if ((pressed & row[3]) != 0) {
        StepCursor(element, b, true, kInputLeft);
      } else if ((pressed & row[1]) != 0) {
        StepCursor(element, b, false, kInputRight);
      }
    }
  }
  if (FrameworkElementAt(element)->moved != 0) guest::CallVirtual<void>(element, kOnCursorMovedSlot);
}

void FrameworkElement::DoNothing(u32) {}
void FrameworkElement::DoNothingWithCode(u32, u32) {}
u32 FrameworkElement::Allow(u32) { return 1; }
u32 FrameworkElement::Refuse(u32) { return 0; }

u32 ElementTicker::DeletingDestructor(u32 ticker, u32 flags) {
  guest::View<ElementTicker>(ticker)->base.classTable = ElementTickerTable.address();
  RegisteredObject::Destruct(ticker);
  if ((flags & 1) != 0) FreeHeapBlock(ticker, 1);
  return ticker;
}

void ElementTicker::Update(u32 ticker) {
  guest::CallVirtual<void>(guest::View<ElementTicker>(ticker)->element, FrameworkElement::kUpdateSlot);
}

GUEST_FUNCTION_AUTO(FrameworkElement::DeletingDestructor);
GUEST_FUNCTION_AUTO(FrameworkElement::PollInput);
GUEST_FUNCTION_AUTO(FrameworkElement::DispatchInput);
GUEST_FUNCTION_AUTO(FrameworkElement::DoNothing);
GUEST_FUNCTION_AUTO(FrameworkElement::DoNothingWithCode);
GUEST_FUNCTION_AUTO(FrameworkElement::Allow);
GUEST_FUNCTION_AUTO(FrameworkElement::Refuse);
GUEST_FUNCTION_AUTO(ElementTicker::DeletingDestructor);
GUEST_FUNCTION_AUTO(ElementTicker::Update);

// The base element: input actions do nothing, every input is allowed, no call without input.
GUEST_CLASS_TABLE(FrameworkElementTable,
                  {FrameworkElement::DeletingDestructor, FrameworkElement::PollInput, FrameworkElement::DispatchInput,
                   FrameworkElement::DoNothing, FrameworkElement::DoNothing, FrameworkElement::DoNothing,
                   FrameworkElement::DoNothingWithCode, FrameworkElement::DoNothingWithCode,
                   FrameworkElement::DoNothing, FrameworkElement::DoNothing, FrameworkElement::DoNothing,
                   FrameworkElement::DoNothing, FrameworkElement::DoNothing, FrameworkElement::DoNothing,
                   FrameworkElement::DoNothing, FrameworkElement::DoNothing, FrameworkElement::DoNothing,
                   FrameworkElement::DoNothing, FrameworkElement::DoNothing, FrameworkElement::DoNothing,
                   FrameworkElement::DoNothing, FrameworkElement::Allow, FrameworkElement::Allow,
                   FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow,
                   FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow,
                   FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Refuse});
GUEST_CLASS_TABLE(ElementTickerTable, {ElementTicker::DeletingDestructor, ElementTicker::Update});

}  // namespace game
