// The "null" GPU plug-in: no graphics emulation, only a window that shows the overlays. It presents
// through SDL's 2-D renderer and draws the overlays with the SDL immediate drawer.
#pragma once

#include <memory>

#include "runtime/system/graphics_system.h"

namespace zix::ui {
class SDLPresenter;
}

namespace zix::system {

class NullGraphicsSystem final : public GraphicsSystem, private GraphicsProvider {
 public:
  NullGraphicsSystem();
  ~NullGraphicsSystem() override;

  // Fails (0xC00000BB, not supported) for an application context that is not SDL's.
  uint32_t SetupPresentation(ui::WindowedAppContext& app_context) override;
  ui::Presenter* presenter() override;
  GraphicsProvider* provider() override;
  // There are no shaders to store; it only logs.
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) override;

 private:
  std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() override;

  std::unique_ptr<ui::SDLPresenter> presenter_;
};

}  // namespace zix::system
