// The runtime object: built by the shell with the program's five folders. Set up with the image
// description, it installs the function table, writes the image data, makes the kernel state and
// the audio and input systems, and keeps the graphics system; it then loads the console
// executable's header and prepares the console main thread. It refers to the shell's window and
// overlay drawer without owning them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/base/types.h"
#include "runtime/cpu/image_info.h"
#include "runtime/runtime_config.h"

namespace zix {

namespace system {
class GraphicsSystem;
class IAudioSystem;
class IInputSystem;
class KernelState;
class XexModule;
class XThread;
}  // namespace system
namespace ui {
class ImGuiDrawer;
class Window;
class WindowedAppContext;
}  // namespace ui

class Runtime {
 public:
  Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
          std::filesystem::path update_data_root, std::filesystem::path cache_root,
          std::filesystem::path metadata_root);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Stops and joins the console threads of a launched title.
  virtual ~Runtime();

  // A console status (0x40000000 or more fails): the image description has no function table,
  // the image data cannot be written, or the runtime was set up already. Audio or input that
  // cannot start is only a warning.
  u32 Setup(const PPCImageInfo& image_info, RuntimeConfig config);

  // Loads the header of the console executable `name` ("game:\default.xex"), applying the title
  // update when its patch names the executable's version as its source. A console status:
  // 0xC0000034 (or another not-found status) for a missing file, 0xC000007B for a file that is
  // not a console executable or whose header directory runs past its end.
  u32 LoadXexImage(const std::string& name);

  // The console main thread, suspended, which starts in the console entry point: one reference,
  // the caller's. Null, after logging why, without a loaded executable or a registered entry
  // point, when no thread can be made, and for every call after the first success in the process.
  system::XThread* PrepareModuleLaunch();

  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }

  // The host address of console address 0.
  u8* memory() const;

  // Null until the runtime is set up.
  virtual system::KernelState* kernel_state();
  // Null when the runtime has none.
  system::GraphicsSystem* graphics_system() const { return graphics_system_.get(); }
  system::IAudioSystem* audio_system() const { return audio_system_.get(); }
  system::IInputSystem* input_system() const { return input_system_.get(); }

  ui::WindowedAppContext* app_context() const { return app_context_; }
  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  ui::Window* window() const { return window_; }
  virtual void set_window(ui::Window* window) { window_ = window; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }
  virtual void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }

 private:
  void ApplyTitleUpdate(system::XexModule& module) const;

  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  ui::WindowedAppContext* app_context_ = nullptr;
  ui::Window* window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;

  std::unique_ptr<system::KernelState> kernel_state_;
  std::unique_ptr<system::GraphicsSystem> graphics_system_;
  std::unique_ptr<system::IAudioSystem> audio_system_;
  std::unique_ptr<system::IInputSystem> input_system_;
  bool launched_ = false;
};

}  // namespace zix
