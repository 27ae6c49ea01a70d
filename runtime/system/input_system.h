// The runtime's input: the window it reads, whether the game receives what it reads, and the
// controllers' vibration motors.
#pragma once

#include <functional>

#include "runtime/base/types.h"

namespace zix::ui {
class Window;
}

namespace zix::system {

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
};

// The input system that console code reaches: the runtime's, set by its set-up; null before then.
// Tests install their own and put the previous one back.
IInputSystem* ActiveInputSystem();
void SetActiveInputSystem(IInputSystem* input);

}  // namespace zix::system
