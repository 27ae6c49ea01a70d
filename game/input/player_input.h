// A player's input state: the controller entry of the system layer seen with its channels. The pad
// device fills it once per frame; game code reads it through the 161 queries and the mask
// operations of its class table (player_input_slots.h names the slots).
#pragma once

#include <cstddef>

#include "game/input/player_input_slots.h"
#include "game/system/controller_entry.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct PlayerInput {
  /*0x000*/ be<u32> classTable;
  /*0x004*/ be<u32> connected;  // 1 while the player's port reports a controller
  /*0x008*/ be<u32> held;
  /*0x00C*/ be<u32> previous;
  /*0x010*/ be<u32> pressed;
  /*0x014*/ be<u32> released;
  /*0x018*/ be<f32> analog[kInputChannelCapacity];
  /*0x098*/ be<u16> raw[kInputChannelCapacity];
  /*0x0D8*/ be<u32> repeated;
  /*0x0DC*/ be<u32> longHeld;
  /*0x0E0*/ be<u32> longHeldPrevious;
  /*0x0E4*/ RepeatRecord repeatCounters[32];
  /*0x1A4*/ be<u32> owner;  // the controller list, whose repeat settings SetButtons reads

  // Channel arguments run 0 to 31; from 32 on reads answer 0 and writes do nothing (logged once).
  static f32 GetAnalog(u32 player, u32 channel);
  static u32 GetRaw(u32 player, u32 channel);
  static u32 GetNotHeld(u32 player);
  static u32 GetReleased(u32 player);
  static u32 GetRepeated(u32 player);
  static u32 GetLongHoldEnded(u32 player);
  static u32 IsPressed(u32 player, u32 mask);
  static u32 IsRepeated(u32 player, u32 mask);
  static u32 IsHeld(u32 player, u32 mask);
  static u32 IsNotHeld(u32 player, u32 mask);
  static u32 IsLongHoldEnded(u32 player, u32 mask);
  static void SetAnalog(u32 player, u32 channel, f32 value);
  static void SetRaw(u32 player, u32 channel, u32 value);
  static void SetConnected(u32 player, u32 flag);
  static u32 GetOwner(u32 player);
  static void SetOwner(u32 player, u32 owner);
};
// One object with the controller entry: the same fields at the same places.
GUEST_OFFSET(PlayerInput, connected, offsetof(ControllerEntry, connected));
GUEST_OFFSET(PlayerInput, held, offsetof(ControllerEntry, current));
GUEST_OFFSET(PlayerInput, analog, offsetof(ControllerEntry, analog));
GUEST_OFFSET(PlayerInput, raw, offsetof(ControllerEntry, raw));
GUEST_OFFSET(PlayerInput, repeated, offsetof(ControllerEntry, trigger));
GUEST_OFFSET(PlayerInput, longHeld, offsetof(ControllerEntry, repeating));
GUEST_OFFSET(PlayerInput, longHeldPrevious, offsetof(ControllerEntry, previousRepeating));
GUEST_OFFSET(PlayerInput, repeatCounters, offsetof(ControllerEntry, records));
GUEST_OFFSET(PlayerInput, owner, offsetof(ControllerEntry, owner));
GUEST_SIZE(PlayerInput, sizeof(ControllerEntry));
static_assert(player_input_slots::kSlotCount == ControllerEntry::kSlotCount);
static_assert(player_input_slots::kGetHeld == ControllerEntry::kGetHeldSlot);
static_assert(player_input_slots::kGetPressed == ControllerEntry::kGetPressedSlot);
static_assert(player_input_slots::kSetButtons == ControllerEntry::kUpdateRepeatSlot);
static_assert(player_input_slots::kResetAnalog == ControllerEntry::kClearStateSlot);

extern guest::ClassTable PlayerInputTable;

// Stick magnitudes 0 to 32767 to analog values 0.0 to 1.0.
extern guest::Constant<be<f32>> StickScale;
// Trigger values 0 to 255 to analog values 0.0 to 1.0.
extern guest::Constant<be<f32>> TriggerScale;
// A stick direction counts as pushed above half its travel.
extern guest::Constant<be<f32>> DirectionThreshold;

// A new player (every field zero) with the player table; 0 when the heap has no room.
u32 CreatePlayerInput();

// The action bindings of program start: the default masks in binding set 0.
void InitDefaultActionBindings();

// Forgets which one-time warnings were logged (tests).
void ResetPlayerInputWarnings();

}  // namespace game
