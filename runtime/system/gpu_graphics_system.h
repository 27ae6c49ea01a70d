// The "gpu" plug-in: graphics through the OpenGL 3.3 backend. Its presentation set-up (UI thread)
// makes a hidden OpenGL window, checks that a 3.3 core context can be made, and makes the backend
// the one devices created from then on draw through; the render thread makes its own context at
// its first device work. The window shows the backend's last presented frame, scaled, under the
// overlays.
#pragma once

#include <memory>

#include "runtime/system/graphics_system.h"

namespace zix::ui {
class SDLPresenter;
}

namespace zix::system {

class GlGraphicsBackend;
class GraphicsBackend;

class GpuGraphicsSystem final : public GraphicsSystem, private GraphicsProvider {
 public:
  GpuGraphicsSystem();
  ~GpuGraphicsSystem() override;

  // Fails (0xC00000BB) for an application context that is not SDL's, and (0xC0000001) without a
  // display or without OpenGL 3.3, with a message that names --gpu_plugin=null.
  uint32_t SetupPresentation(ui::WindowedAppContext& app_context) override;
  ui::Presenter* presenter() override;
  GraphicsProvider* provider() override;
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) override;

  // The backend after a successful set-up, else null.
  std::shared_ptr<GlGraphicsBackend> backend() const { return backend_; }

 private:
  std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() override;

  std::shared_ptr<GlGraphicsBackend> backend_;
  std::shared_ptr<GraphicsBackend> previous_backend_;
  std::unique_ptr<ui::SDLPresenter> presenter_;
};

}  // namespace zix::system
