// Controller vibration: a bank of rumble patterns loaded from a pack, one channel per controller
// slot 0 to 7, and a registry listener that advances every playing pattern once per registry pass
// and sends the motor speeds of slots 0 to 3 to the console. The state is program-wide.
//
// A bank (little-endian unless its byte-order flag says it is in console order):
//   +0 reserved word, +4 pattern count N, +8 reserved, +12 byte-order flag, +16 N patterns of 16
//   bytes {u16, s16 passes, u16, s16 steps, u32, u32 step data}, then each pattern's steps of two
//   level bytes {left, right}.
// A bank whose patterns or steps leave its bytes is refused (logged) and the bank before stays.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kVibrationSlots = 8;
// Slots with a controller to send speeds to.
inline constexpr u32 kVibrationControllers = 4;
// After this many updates a pattern plays on silently until it ends.
inline constexpr u32 kVibrationMaxAudibleUpdates = 3600;

struct VibrationBankHeader {
  /*0x00*/ be<u32> reserved0;
  /*0x04*/ be<s32> patternCount;
  /*0x08*/ be<u32> reserved8;
  /*0x0C*/ u8 consoleOrder;  // non-zero: already in console order
  /*0x0D*/ u8 pad_0D[3];
};
GUEST_SIZE(VibrationBankHeader, 16);

struct VibrationPattern {
  /*0x00*/ be<u16> reserved0;
  /*0x02*/ be<s16> passes;  // passes before the pattern stops
  /*0x04*/ be<u16> reserved4;
  /*0x06*/ be<s16> steps;   // steps per pass
  /*0x08*/ be<u32> reserved8;
  /*0x0C*/ be<u32> stepData;  // written at load
};
GUEST_SIZE(VibrationPattern, 16);

struct VibrationChannel {
  /*0x00*/ be<u32> running;
  /*0x04*/ be<s32> step;     // the next step
  /*0x08*/ be<s32> pass;     // completed passes
  /*0x0C*/ be<u32> elapsed;  // updates since the start
  /*0x10*/ be<u32> pattern;
  /*0x14*/ be<u32> stepData;
};
GUEST_SIZE(VibrationChannel, 24);

struct VibrationState {
  /*0x00*/ be<u32> bank;  // owned array block, or 0
  /*0x04*/ be<u32> header;
  /*0x08*/ be<u32> patternTable;
  /*0x0C*/ VibrationChannel channels[kVibrationSlots];
  /*0xCC*/ be<u32> enabled[kVibrationSlots];
  /*0xEC*/ be<u32> loaded;
};
GUEST_OFFSET(VibrationState, enabled, 0xCC);
GUEST_SIZE(VibrationState, 0xF0);

extern guest::Global<VibrationState> Vibration;
extern guest::Global<be<u32>> VibrationPlayerInstance;

// A registry listener without fields of its own; the constructed one is published.
struct VibrationPlayer {
  /*0x00*/ be<u32> classTable;

  static u32 Construct(u32 player);
  static void Destruct(u32 player);
  static void DeletingDestructor(u32 player, u32 flags);
  // Advances every playing channel one step and sends slots 0 to 3 their speeds.
  static void Update(u32 player);
  static void UpdateHook(u32 player);
};
GUEST_SIZE(VibrationPlayer, 4);

extern guest::ClassTable VibrationPlayerTable;

// The slot's enable word; a slot outside 0..7 is refused (logged).
void SetSystemSlotWord(u32 slot, u32 value);
// Starts pattern `index` on the slot's channel: the pattern's address, or 0 (nothing changed) when
// no bank is loaded, the slot is outside 0..7 or disabled, or the index is outside the bank.
u32 StartVibrationPattern(u32 slot, s32 index);
void StopAllVibration();
// Makes a copy of the `size` bytes at `data` the current bank.
void LoadVibrationBank(u32 data, u32 size);
// Stops every channel, then LoadVibrationBank. A refused bank changes nothing.
void ResetVibrationChannels(u32 data, u32 size);
// Loads the bank from the pack's key-0 entry (unpacked); a pack without it loads nothing (logged).
void LoadVibrationBankFromPack(u32 data, u32 size);

// Speeds sent for the level bytes of a step.
inline u16 LeftMotorSpeed(u8 level) { return static_cast<u16>(level * 16384u); }
inline u16 RightMotorSpeed(u8 level) { return static_cast<u16>(level * 128u); }

}  // namespace game
