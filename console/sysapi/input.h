// The console system API's controller output: the two vibration motors of each controller.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::sysapi {

inline constexpr u32 kErrorSuccess = 0;
inline constexpr u32 kErrorDeviceNotConnected = 1167;

struct InputVibration {
  /*0x00*/ be<u16> leftMotorSpeed;
  /*0x02*/ be<u16> rightMotorSpeed;
};
GUEST_SIZE(InputVibration, 4);

// Hands controller `userIndex`'s motor speeds (the record at `vibration`) to the runtime's input
// system: kErrorSuccess, or kErrorDeviceNotConnected when no controller is there (or the record is
// null).
u32 XInputSetState(u32 userIndex, u32 vibration);

}  // namespace console::sysapi
