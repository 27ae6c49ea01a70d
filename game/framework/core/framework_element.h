// The screen element: the second base of every framework object, and a base of its own for
// input-driven classes. It reads the pads of the players it listens to once a frame (through its
// ticker, a registered sub-object), hands the pressed inputs to one of its twelve input handlers,
// moves its two list cursors and sounds input feedback.
#pragma once

#include "game/core/registered_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct ElementCursor {
  /*0x00*/ be<s32> position;
  /*0x04*/ be<s32> count;
  /*0x08*/ be<u32> wrap;     // non-zero: moving past an end wraps
  /*0x0C*/ be<u32> enabled;  // non-zero: the cursor moves
};
GUEST_SIZE(ElementCursor, 16);

inline constexpr u32 kElementInputBits = 32;
inline constexpr u32 kElementAxisCount = 4;
inline constexpr u32 kInputHandlerCount = 12;
inline constexpr u32 kNavigationRowCount = 7;

// Input bits of the element's masks.
inline constexpr u32 kInputUp = 0x1;
inline constexpr u32 kInputDown = 0x2;
inline constexpr u32 kInputLeft = 0x4;
inline constexpr u32 kInputRight = 0x8;
inline constexpr u32 kInputSpecial = 0x80000000;

struct FrameworkElement {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> ticker;  // owned ElementTicker, 0 when its allocation failed
  /*0x08*/ be<u32> playerMask;
  /*0x0C*/ be<s32> spareA;
  /*0x10*/ be<s32> spareB;
  /*0x14*/ be<u32> navigationMode;  // row of the navigation table
  /*0x18*/ be<u32> directionSet;    // non-zero: directions read pressed-state set A, else B
  /*0x1C*/ ElementCursor cursorA;
  /*0x2C*/ ElementCursor cursorB;
  /*0x3C*/ be<u32> cueMask;  // inputs whose feedback sound plays
  /*0x40*/ be<u32> pressed;
  /*0x44*/ be<u32> held;
  /*0x48*/ be<f32> axes[kElementAxisCount];
  /*0x58*/ be<u32> moved;  // 1, 2: cursor A back, forward; 4, 8: cursor B back, forward
  /*0x5C*/ be<s32> firstPlayer[kElementInputBits];
  /*0xDC*/ be<s32> inputLayer;
  /*0xE0*/ be<u32> inputState;  // 0 off, 1 starting, 2 on

  // Class-table slots.
  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kUpdateSlot = 1;
  static constexpr u32 kDispatchInputSlot = 2;
  static constexpr u32 kOnNoInputSlot = 3;
  static constexpr u32 kOwnerOperationASlot = 4;
  static constexpr u32 kOwnerOperationBSlot = 5;
  static constexpr u32 kOnInputAcceptedSlot = 6;
  static constexpr u32 kOnInputRefusedSlot = 7;
  static constexpr u32 kFirstInputActionSlot = 8;
  static constexpr u32 kOnCursorMovedSlot = 20;
  static constexpr u32 kFirstIsInputAllowedSlot = 21;
  static constexpr u32 kWantsNoInputCallSlot = 33;
  static constexpr u32 kSlotCount = 34;

  static constexpr u32 kDefaultCueMask = 0x00FF003F;
  static constexpr u32 kDefaultNavigationMode = 4;

  static void Construct(u32 element, u32 tickerCategory, s32 playerIndex);
  // Ticker category 0, player 0.
  static void ConstructDefault(u32 element);
  static void Destruct(u32 element);
  static u32 DeletingDestructor(u32 element, u32 flags);

  static void SetBitMaskFromIndex(u32 element, s32 index);
  static void AddBitMaskFromIndex(u32 element, s32 index);
  static u32 TestBitMaskFromIndex(u32 element, s32 index);
  static void NotifyInputBitCategory(u32 element, u32 input, u32 forced);

  // The default per-frame update: gathers the frame's input and dispatches it.
  static void PollInput(u32 element);
  static void ScanDirections(u32 element, u32 pad, s32 player);
  static void ScanButtons(u32 element, u32 pad, s32 player);
  static void DispatchInput(u32 element);
  // Handler `index` (0..11): asks, acts and reports its code.
  static void RunInputHandler(u32 element, u32 index);
  static void MatchMaskTable(u32 element);

  // Default bodies of the overridable operations.
  static void DoNothing(u32 element);
  static void DoNothingWithCode(u32 element, u32 code);
  static u32 Allow(u32 element);
  static u32 Refuse(u32 element);
};
GUEST_OFFSET(FrameworkElement, cursorA, 0x1C);
GUEST_OFFSET(FrameworkElement, cueMask, 0x3C);
GUEST_OFFSET(FrameworkElement, firstPlayer, 0x5C);
GUEST_OFFSET(FrameworkElement, inputState, 0xE0);
GUEST_SIZE(FrameworkElement, 228);

// The element's registered sub-object through which the registry reaches the element each frame.
struct ElementTicker {
  /*0x00*/ RegisteredObject base;
  /*0x10*/ be<u32> element;

  static u32 DeletingDestructor(u32 ticker, u32 flags);
  // Slot 1 of the element's table on `element`.
  static void Update(u32 ticker);
};
GUEST_SIZE(ElementTicker, 20);

// An input handler's mask and the code it reports.
struct InputHandlerEntry {
  be<u32> mask;
  be<u32> code;
};

extern guest::ClassTable FrameworkElementTable;
extern guest::ClassTable ElementTickerTable;
extern guest::Constant<InputHandlerEntry[kInputHandlerCount]> InputHandlerTable;
// Per row: cursor A back, cursor B forward, cursor A forward, cursor B back.
extern guest::Constant<be<u32>[kNavigationRowCount][4]> NavigationTable;
extern guest::Constant<be<f32>> ElementAxisThreshold;
// Elements take input only while their layer is at least this one.
extern guest::Global<be<s32>> GlobalInputLayer;

// The player pad that PollInput scans, 0 without one (the device list's entry).
u32 GetElementPad(s32 player);

// The framework's title-input word: cleared by the title screen when it prepares its opening.
extern guest::Global<be<u32>> FrameworkTitleInput;

}  // namespace game
