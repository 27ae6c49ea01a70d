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

namespace {

void WriteGamepad(InputGamepad* out, const zix::system::PadControls& c) {
  out->buttons = c.buttons;
  out->leftTrigger = c.left_trigger;
  out->rightTrigger = c.right_trigger;
  out->leftStickX = c.left_x;
  out->leftStickY = c.left_y;
  out->rightStickX = c.right_x;
  out->rightStickY = c.right_y;
}

}  // namespace

u32 XamInputGetState(u32 userIndex, u32 flags, u32 state) {
  zix::system::IInputSystem* input = zix::system::ActiveInputSystem();
  if (input == nullptr || state == 0) return kErrorDeviceNotConnected;
  zix::system::PadState read;
  const u32 status = input->GetState(userIndex, flags, &read);
  if (status != kErrorSuccess) return status;
  InputState* out = guest::View<InputState>(state);
  out->packetNumber = read.packet_number;
  WriteGamepad(&out->gamepad, read.controls);
  return kErrorSuccess;
}

u32 XamInputGetCapabilities(u32 userIndex, u32 flags, u32 capabilities) {
  zix::system::IInputSystem* input = zix::system::ActiveInputSystem();
  if (input == nullptr || capabilities == 0) return kErrorDeviceNotConnected;
  zix::system::InputCapabilities read;
  const u32 status = input->GetCapabilities(userIndex, flags, &read);
  if (status != kErrorSuccess) return status;
  InputCapabilities* out = guest::View<InputCapabilities>(capabilities);
  out->type = read.type;
  out->subType = read.sub_type;
  out->flags = read.flags;
  WriteGamepad(&out->gamepad, read.controls);
  out->vibration.leftMotorSpeed = read.left_motor;
  out->vibration.rightMotorSpeed = read.right_motor;
  return kErrorSuccess;
}

u32 XamInputGetKeystrokeEx(u32 userIndex, u32 flags, u32 keystroke) {
  zix::system::IInputSystem* input = zix::system::ActiveInputSystem();
  if (input == nullptr || keystroke == 0) return kErrorDeviceNotConnected;
  zix::system::Keystroke read;
  const u32 status = input->GetKeystroke(userIndex, flags, &read);
  if (status != kErrorSuccess) return status;
  InputKeystroke* out = guest::View<InputKeystroke>(keystroke);
  out->virtualKey = read.virtual_key;
  out->unicode = read.unicode;
  out->flags = read.flags;
  out->userIndex = read.user_index;
  out->hidCode = read.hid_code;
  return kErrorSuccess;
}

GUEST_FUNCTION_AUTO(XInputSetState);
GUEST_FUNCTION_AUTO(XamInputGetState);
GUEST_FUNCTION_AUTO(XamInputGetCapabilities);
GUEST_FUNCTION_AUTO(XamInputGetKeystrokeEx);

}  // namespace console::sysapi
