// The base of a player's controller entry: the current and previous button words, the edges
// between them and an auto-repeat state machine per button bit. The controller code derives from
// it, answers its two button queries and passes each new button word to UpdateRepeat.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct RepeatRecord {
  /*0x00*/ be<u16> countdown;
  /*0x02*/ be<u16> accumulator;  // hold time, grown by `step` each held update
  /*0x04*/ be<u16> step;
};
GUEST_SIZE(RepeatRecord, 6);

// The controller settings record's four repeat values, at its offset 0x10.
struct RepeatSettings {
  /*0x00*/ be<u16> holdThreshold;
  /*0x02*/ be<u16> slowInterval;
  /*0x04*/ be<u16> fastInterval;
  /*0x06*/ be<u16> accelerationLimit;
};
inline constexpr u32 kRepeatSettingsOffset = 0x10;

struct ControllerEntry {
  /*0x000*/ be<u32> classTable;
  /*0x004*/ be<u32> connected;  // cleared at construction; the derived class's
  /*0x008*/ be<u32> current;
  /*0x00C*/ be<u32> previous;
  /*0x010*/ be<u32> pressed;   // set now, not before
  /*0x014*/ be<u32> released;  // set before, not now
  /*0x018*/ u8 analog[128];    // the derived class's state areas, cleared by ClearState
  /*0x098*/ u8 raw[64];
  /*0x0D8*/ be<u32> trigger;            // fresh presses and repeats firing in this update
  /*0x0DC*/ be<u32> repeating;          // held past the threshold in this update
  /*0x0E0*/ be<u32> previousRepeating;  // `repeating` of the update before
  /*0x0E4*/ RepeatRecord records[32];
  /*0x1A4*/ be<u32> owner;  // the controller settings record; 0 until the controller code sets it

  // Class-table slots the base fills; the rest belong to the derived controller class.
  static constexpr u32 kSlotCount = 183;
  static constexpr u32 kGetHeldSlot = 163;
  static constexpr u32 kGetPressedSlot = 165;
  static constexpr u32 kDeletingDestructorSlot = 175;
  static constexpr u32 kUpdateRepeatSlot = 176;
  static constexpr u32 kClearStateSlot = 177;

  static u32 Construct(u32 entry);
  static void Destruct(u32 entry);
  static void DeletingDestructor(u32 entry, u32 flags);
  // The base's answers to the two queries: the current word and the pressed edges.
  static u32 GetHeld(u32 entry);
  static u32 GetPressed(u32 entry);
  // Takes the new button word: edges, then each bit's repeat record. An entry without settings
  // updates its edges and fresh presses only.
  static void UpdateRepeat(u32 entry, u32 buttons);
  static void ClearState(u32 entry);
};
GUEST_OFFSET(ControllerEntry, analog, 0x18);
GUEST_OFFSET(ControllerEntry, raw, 0x98);
GUEST_OFFSET(ControllerEntry, trigger, 0xD8);
GUEST_OFFSET(ControllerEntry, records, 0xE4);
GUEST_OFFSET(ControllerEntry, owner, 0x1A4);
GUEST_SIZE(ControllerEntry, 424);

extern guest::ClassTable ControllerEntryTable;

// A new entry from the calling thread's heap in its direction (block kind 1), constructed; 0 when
// the heap has no room.
u32 CreateControllerEntry();

}  // namespace game
