// The runtime object: built by the shell with the program's five folders; it owns the kernel
// state once it is set up, and refers to the shell's window and overlay drawer.
#pragma once

#include <filesystem>

namespace zix {

namespace system {
class KernelState;
}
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
  virtual ~Runtime();

  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }

  // Null until the runtime is set up.
  virtual system::KernelState* kernel_state() { return nullptr; }

  ui::WindowedAppContext* app_context() const { return app_context_; }
  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  ui::Window* window() const { return window_; }
  virtual void set_window(ui::Window* window) { window_ = window; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }
  virtual void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }

 private:
  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  ui::WindowedAppContext* app_context_ = nullptr;
  ui::Window* window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;
};

}  // namespace zix
