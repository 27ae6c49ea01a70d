// The runtime's input: the window it reads, whether the game receives what it reads, the state of
// controller ports 0 to 3, the keystrokes of the keyboard and the controllers' vibration motors.
#pragma once

#include <functional>

#include "runtime/base/types.h"

namespace zix::ui {
class Window;
}

namespace zix::system {

// Console status codes of the input reads.
inline constexpr u32 kInputSuccess = 0;
inline constexpr u32 kInputNotConnected = 1167;
// No keystroke is waiting.
inline constexpr u32 kInputEmpty = 4306;

// The read flags: a controller, a keyboard.
inline constexpr u32 kInputFlagPad = 1;
inline constexpr u32 kInputFlagKeyboard = 2;

// Console button bits of the pad word.
enum PadButton : u16 {
  kPadDpadUp = 0x0001,
  kPadDpadDown = 0x0002,
  kPadDpadLeft = 0x0004,
  kPadDpadRight = 0x0008,
  kPadStart = 0x0010,
  kPadBack = 0x0020,
  kPadLeftThumb = 0x0040,
  kPadRightThumb = 0x0080,
  kPadLeftShoulder = 0x0100,
  kPadRightShoulder = 0x0200,
  kPadA = 0x1000,
  kPadB = 0x2000,
  kPadX = 0x4000,
  kPadY = 0x8000,
};

// One port's controls: sticks positive right and up, triggers 0 to 255.
struct PadControls {
  u16 buttons = 0;
  u8 left_trigger = 0;
  u8 right_trigger = 0;
  s16 left_x = 0;
  s16 left_y = 0;
  s16 right_x = 0;
  s16 right_y = 0;
  bool operator==(const PadControls&) const = default;
};

struct PadState {
  u32 packet_number = 0;  // changes whenever the controls change
  PadControls controls;
};

enum InputDeviceType : u8 {
  kInputDevicePad = 1,
  kInputDeviceKeyboard = 2,
};

struct InputCapabilities {
  u8 type = 0;
  u8 sub_type = 0;
  u16 flags = 0;
  PadControls controls;  // every control the device reports, at its full value
  u16 left_motor = 0;    // the motors' full speed; 0 without vibration
  u16 right_motor = 0;
};

// Keystroke flags.
inline constexpr u16 kKeystrokeDown = 0x0001;
inline constexpr u16 kKeystrokeUp = 0x0002;
inline constexpr u16 kKeystrokeRepeat = 0x0004;

struct Keystroke {
  u16 virtual_key = 0;
  u16 unicode = 0;  // the character typed, 0 for none
  u16 flags = 0;
  u8 user_index = 0;
  u8 hid_code = 0;
  bool operator==(const Keystroke&) const = default;
};

class IInputSystem {
 public:
  virtual ~IInputSystem() = default;

  virtual void AttachWindow(ui::Window* window) = 0;
  // Asked before input is handed to the game; false withholds it.
  virtual void SetActiveCallback(std::function<bool()> is_active) = 0;
  // Sets controller `user`'s two motor speeds (0 to 65535); false when no controller is connected
  // there. Without controller support every user is not connected.
  virtual bool SetVibration(u32 user, u16 left, u16 right) {
    (void)user;
    (void)left;
    (void)right;
    return false;
  }
  // Port `user`'s controls: kInputSuccess, or kInputNotConnected when nothing is there.
  virtual u32 GetState(u32 user, u32 flags, PadState* state) {
    (void)user;
    (void)flags;
    (void)state;
    return kInputNotConnected;
  }
  // What is on port `user`: a controller, or with kInputFlagKeyboard a keyboard.
  virtual u32 GetCapabilities(u32 user, u32 flags, InputCapabilities* capabilities) {
    (void)user;
    (void)flags;
    (void)capabilities;
    return kInputNotConnected;
  }
  // The oldest waiting keystroke of port `user`'s keyboard: kInputSuccess, kInputEmpty when none
  // waits, kInputNotConnected without a keyboard there.
  virtual u32 GetKeystroke(u32 user, u32 flags, Keystroke* keystroke) {
    (void)user;
    (void)flags;
    (void)keystroke;
    return kInputNotConnected;
  }
};

// The input system that console code reaches: the runtime's, set by its set-up; null before then.
// Tests install their own and put the previous one back.
IInputSystem* ActiveInputSystem();
void SetActiveInputSystem(IInputSystem* input);

}  // namespace zix::system
