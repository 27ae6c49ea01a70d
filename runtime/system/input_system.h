// The runtime's input: the window it reads and whether the game receives what it reads.
#pragma once

#include <functional>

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
};

}  // namespace zix::system
