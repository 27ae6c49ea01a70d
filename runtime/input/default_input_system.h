// The runtime's input: the window whose keyboard and controllers it reads, and the shell's rule
// for when the game receives what it reads.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "runtime/system/input_system.h"

namespace zix::input {

class DefaultInputSystem final : public system::IInputSystem {
 public:
  void AttachWindow(ui::Window* window) override;
  void SetActiveCallback(std::function<bool()> is_active) override;

  ui::Window* window() const;
  // Whether input goes to the game now: true until a callback is set, then the callback's answer.
  // Any thread.
  bool IsActive() const;

 private:
  mutable std::mutex mutex_;
  ui::Window* window_ = nullptr;
  std::function<bool()> is_active_;
};

// The input factory of the runtime configuration. `tool_mode` is the runtime configuration's final
// flag, passed on by the runtime's set-up; the default input system does not depend on it.
std::unique_ptr<system::IInputSystem> CreateDefaultInputSystem(bool tool_mode);

}  // namespace zix::input
