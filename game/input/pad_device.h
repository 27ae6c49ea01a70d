// The controller pad device: once per frame it reads console ports 0 to 3 into players 0 to 3 of
// its owner, the controller list. Players 4 to 7 exist but no port feeds them.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kPadPorts = 4;
// The console input service's answer for a port without a controller.
inline constexpr u32 kPadNotConnected = 1167;
// Trigger values up to this one set no trigger bit.
inline constexpr u32 kTriggerThreshold = 30;

// One player's exchange with the console input service.
struct PadStateRecord {
  /*0x00*/ be<u32> packetNumber;
  /*0x04*/ be<u16> buttons;
  /*0x06*/ u8 leftTrigger;
  /*0x07*/ u8 rightTrigger;
  /*0x08*/ be<s16> leftStickX;
  /*0x0A*/ be<s16> leftStickY;
  /*0x0C*/ be<s16> rightStickX;
  /*0x0E*/ be<s16> rightStickY;
  /*0x10*/ u8 capabilities[20];
};
GUEST_OFFSET(PadStateRecord, capabilities, 0x10);
GUEST_SIZE(PadStateRecord, 36);

struct InputDevice {
  /*0x00*/ be<u32> classTable;  // deleting destructor, Init, Update
  /*0x04*/ be<u32> owner;       // the controller list

  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kInitSlot = 1;
  static constexpr u32 kUpdateSlot = 2;
};
GUEST_SIZE(InputDevice, 8);

struct PadDevice {
  /*0x00*/ InputDevice base;
  /*0x08*/ be<u32> records;  // array block of one PadStateRecord per player, 0 until Init

  static u32 Construct(u32 device);
  static void Destruct(u32 device);
  static void DeletingDestructor(u32 device, u32 flags);
  // Makes a zeroed record per player (freeing the records of an earlier Init first) and reads the
  // capabilities and connection of ports 0 to 3.
  static void Init(u32 device);
  // Reads the connection of each port, then converts every port's record into its player.
  static void Update(u32 device);
  // Converts one record into the player's channels and button word.
  static void Convert(u32 record, u32 player);
};
GUEST_SIZE(PadDevice, 12);

extern guest::ClassTable PadDeviceTable;

// A new device (owner 0, no records), or 0 when the heap has no room.
u32 CreatePadDevice();

}  // namespace game
