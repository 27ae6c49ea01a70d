// The console system API's controller calls: the state of controller ports 0 to 3, what is on
// each, the keystrokes of an attached keyboard and the two vibration motors of each controller.
#pragma once

#include "console/sysapi/error_codes.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::sysapi {

struct InputVibration {
  /*0x00*/ be<u16> leftMotorSpeed;
  /*0x02*/ be<u16> rightMotorSpeed;
};
GUEST_SIZE(InputVibration, 4);

struct InputGamepad {
  /*0x00*/ be<u16> buttons;
  /*0x02*/ u8 leftTrigger;
  /*0x03*/ u8 rightTrigger;
  /*0x04*/ be<s16> leftStickX;
  /*0x06*/ be<s16> leftStickY;
  /*0x08*/ be<s16> rightStickX;
  /*0x0A*/ be<s16> rightStickY;
};
GUEST_SIZE(InputGamepad, 12);

struct InputState {
  /*0x00*/ be<u32> packetNumber;
  /*0x04*/ InputGamepad gamepad;
};
GUEST_SIZE(InputState, 16);

struct InputCapabilities {
  /*0x00*/ u8 type;  // 1 a controller, 2 a keyboard
  /*0x01*/ u8 subType;
  /*0x02*/ be<u16> flags;
  /*0x04*/ InputGamepad gamepad;  // the controls the device has, at full value
  /*0x10*/ InputVibration vibration;
};
GUEST_SIZE(InputCapabilities, 20);

struct InputKeystroke {
  /*0x00*/ be<u16> virtualKey;
  /*0x02*/ be<u16> unicode;
  /*0x04*/ be<u16> flags;  // 0x0001 down, 0x0002 up, 0x0004 repeat
  /*0x06*/ u8 userIndex;
  /*0x07*/ u8 hidCode;
};
GUEST_SIZE(InputKeystroke, 8);

// Fills the 16-byte state record at `state` with port `userIndex`'s controls: kErrorSuccess, or
// kErrorDeviceNotConnected (the record left as it was) when nothing is there.
u32 XamInputGetState(u32 userIndex, u32 flags, u32 state);
// Fills the 20-byte capabilities record of the device on port `userIndex` (flags 2: the keyboard).
u32 XamInputGetCapabilities(u32 userIndex, u32 flags, u32 capabilities);
// Takes the oldest waiting keystroke of the keyboard on port `userIndex` into the 8-byte record:
// kErrorSuccess, kErrorEmpty when none waits, kErrorDeviceNotConnected without a keyboard.
u32 XamInputGetKeystrokeEx(u32 userIndex, u32 flags, u32 keystroke);

// Hands controller `userIndex`'s motor speeds (the record at `vibration`) to the runtime's input
// system: kErrorSuccess, or kErrorDeviceNotConnected when no controller is there (or the record is
// null).
u32 XInputSetState(u32 userIndex, u32 vibration);

}  // namespace console::sysapi
