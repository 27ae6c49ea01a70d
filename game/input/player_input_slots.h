// The class-table slots of a player's input state, by name. The first 161 are the queries, generated
// from the six mask kinds and the 24 channels (slot 24 × kind + channel), then the four actions
// and the any-button query; the state operations follow.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The 24 input channels: channel n is bit n of every mask. Directions run clockwise from up.
enum InputChannel : u32 {
  kDpadUp = 0,
  kDpadRight = 1,
  kDpadDown = 2,
  kDpadLeft = 3,
  kButtonY = 4,
  kButtonB = 5,
  kButtonA = 6,
  kButtonX = 7,
  kStart = 8,
  kBack = 9,
  kShoulderLeft = 10,
  kShoulderRight = 11,
  kTriggerLeft = 12,
  kTriggerRight = 13,
  kThumbLeft = 14,
  kThumbRight = 15,
  kLeftStickUp = 16,
  kLeftStickRight = 17,
  kLeftStickDown = 18,
  kLeftStickLeft = 19,
  kRightStickUp = 20,
  kRightStickRight = 21,
  kRightStickDown = 22,
  kRightStickLeft = 23,
};
inline constexpr u32 kInputChannelCount = 24;
// Analog and raw arrays hold this many entries; channels 24 to 31 are never written by the pad.
inline constexpr u32 kInputChannelCapacity = 32;

// The mask kinds of the channel queries, in class-table order.
enum InputMaskKind : u32 {
  kMaskHeld = 0,
  kMaskNotHeld = 1,
  kMaskPressed = 2,
  kMaskReleased = 3,
  kMaskRepeated = 4,
  kMaskLongHoldEnded = 5,
};
inline constexpr u32 kInputMaskKindCount = 6;
inline constexpr u32 kActionQueryCount = 4;

namespace player_input_slots {

constexpr u32 ChannelQuery(u32 kind, u32 channel) { return kind * kInputChannelCount + channel; }

// What the screens call the channel queries.
constexpr u32 IsControlHeld(u32 channel) { return ChannelQuery(kMaskHeld, channel); }
constexpr u32 IsControlPressedB(u32 channel) { return ChannelQuery(kMaskPressed, channel); }
// Fresh presses and auto-repeats.
constexpr u32 IsControlPressedA(u32 channel) { return ChannelQuery(kMaskRepeated, channel); }

inline constexpr u32 kFirstActionQuery = kInputMaskKindCount * kInputChannelCount;  // 144
constexpr u32 IsActionPressed(u32 action) { return kFirstActionQuery + action; }
inline constexpr u32 kIsAnyButtonPressed = kFirstActionQuery + 4;  // 148
constexpr u32 IsActionRepeated(u32 action) { return kFirstActionQuery + 5 + action; }
constexpr u32 IsActionHeld(u32 action) { return kFirstActionQuery + 9 + action; }
constexpr u32 IsActionNotHeld(u32 action) { return kFirstActionQuery + 13 + action; }
// The screens' names of the action queries.
constexpr u32 IsMenuControlPressed(u32 action) { return IsActionPressed(action); }
constexpr u32 IsMenuControlHeld(u32 action) { return IsActionHeld(action); }

inline constexpr u32 kQueryCount = kFirstActionQuery + 17;  // 161

inline constexpr u32 kGetAnalog = 161;
inline constexpr u32 kGetAxisValue = kGetAnalog;
inline constexpr u32 kGetRaw = 162;
inline constexpr u32 kGetHeld = 163;
inline constexpr u32 kGetNotHeld = 164;
inline constexpr u32 kGetPressed = 165;
inline constexpr u32 kGetReleased = 166;
inline constexpr u32 kGetRepeated = 167;
inline constexpr u32 kGetLongHoldEnded = 168;
inline constexpr u32 kIsPressed = 169;
inline constexpr u32 kIsRepeated = 170;
inline constexpr u32 kIsHeld = 171;
inline constexpr u32 kIsNotHeld = 172;
inline constexpr u32 kIsLongHoldEnded = 173;
inline constexpr u32 kUnused = 174;  // a trap: nothing calls it
inline constexpr u32 kDeletingDestructor = 175;
inline constexpr u32 kSetButtons = 176;
inline constexpr u32 kResetAnalog = 177;
inline constexpr u32 kSetAnalog = 178;
inline constexpr u32 kSetRaw = 179;
inline constexpr u32 kSetConnected = 180;
inline constexpr u32 kGetOwner = 181;
inline constexpr u32 kSetOwner = 182;
inline constexpr u32 kSlotCount = 183;

// The mask operation each kind reads.
constexpr u32 MaskSlot(u32 kind) { return kGetHeld + kind; }

}  // namespace player_input_slots

}  // namespace game
