// What the shell hands to Runtime::Setup: the graphics system (if any) and the factories of the
// services the runtime builds for itself.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zix {

class Runtime;
namespace runtime {
class FunctionDispatcher;
}
namespace system {
class GraphicsSystem;
class IAudioSystem;
class IInputSystem;
class KernelState;
}  // namespace system

struct RuntimeConfig {
  std::unique_ptr<system::GraphicsSystem> graphics_system;
  std::string gpu_plugin_name;
  std::function<std::unique_ptr<system::IAudioSystem>(runtime::FunctionDispatcher*)> audio_factory;
  std::function<std::unique_ptr<system::IInputSystem>(bool)> input_factory;
  std::function<void(Runtime*, system::KernelState*)> kernel_initializer;
  // Passed through to the runtime untouched; the shell never sets it.
  bool reserved_flag = false;

  RuntimeConfig();
  RuntimeConfig(RuntimeConfig&&) noexcept;
  RuntimeConfig& operator=(RuntimeConfig&&) noexcept;
  ~RuntimeConfig();
};

}  // namespace zix
