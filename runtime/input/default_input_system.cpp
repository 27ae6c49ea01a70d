#include "runtime/input/default_input_system.h"

namespace zix::input {

void DefaultInputSystem::AttachWindow(ui::Window* window) {
  std::lock_guard lock(mutex_);
  window_ = window;
}

void DefaultInputSystem::SetActiveCallback(std::function<bool()> is_active) {
  std::lock_guard lock(mutex_);
  is_active_ = std::move(is_active);
}

ui::Window* DefaultInputSystem::window() const {
  std::lock_guard lock(mutex_);
  return window_;
}

bool DefaultInputSystem::IsActive() const {
  std::function<bool()> is_active;
  {
    std::lock_guard lock(mutex_);
    is_active = is_active_;
  }
  return !is_active || is_active();
}

std::unique_ptr<system::IInputSystem> CreateDefaultInputSystem(bool) { return std::make_unique<DefaultInputSystem>(); }

}  // namespace zix::input
