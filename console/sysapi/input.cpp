#include "console/sysapi/input.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/system/input_system.h"

namespace console::sysapi {

u32 XInputSetState(u32 userIndex, u32 vibration) {
  zix::system::IInputSystem* input = zix::system::ActiveInputSystem();
  if (input == nullptr || vibration == 0) return kErrorDeviceNotConnected;
  const InputVibration* v = guest::View<InputVibration>(vibration);
  return input->SetVibration(userIndex, v->leftMotorSpeed, v->rightMotorSpeed) ? kErrorSuccess
                                                                                 : kErrorDeviceNotConnected;
}

GUEST_FUNCTION_AUTO(XInputSetState);

}  // namespace console::sysapi
