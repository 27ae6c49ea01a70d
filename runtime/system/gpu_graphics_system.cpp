#include "runtime/system/gpu_graphics_system.h"

#include <SDL2/SDL.h>

#include "runtime/kernel/status.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/system/gl_graphics_backend.h"
#include "runtime/ui/message_box.h"
#include "runtime/ui/sdl_immediate_drawer.h"
#include "runtime/ui/sdl_presenter.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "runtime/ui/x11_display_loss.h"

namespace zix::system {

GpuGraphicsSystem::GpuGraphicsSystem() = default;

GpuGraphicsSystem::~GpuGraphicsSystem() {
  presenter_.reset();
  // Devices made later go back to what was there before; a device still alive keeps the backend.
  if (backend_) SetActiveGraphicsBackend(previous_backend_);
}

uint32_t GpuGraphicsSystem::SetupPresentation(ui::WindowedAppContext& app_context) {
  auto& log = *GetLoggerRaw(log::core());
  if (dynamic_cast<ui::SDLWindowedAppContext*>(&app_context) == nullptr) {
    log.error("The gpu GPU plug-in presents only through SDL");
    return kernel::kStatusNotSupported;
  }
  std::string error;
  SDL_Window* window = GlGraphicsBackend::CreateHiddenWindow(&error);
  if (window != nullptr && !GlGraphicsBackend::ProbeContext(window, &error)) {
    ui::x11::UnwatchWindow(window);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    window = nullptr;
  }
  if (window == nullptr) {
    const std::string message = fmt::format(
        "The gpu GPU plug-in needs a display with OpenGL 3.3 ({}). Start with --gpu_plugin=null to run "
        "without graphics emulation.",
        error);
    log.error("{}", message);
    ui::ShowSimpleMessageBox(ui::MessageBoxType::kError, message);
    return kernel::kStatusUnsuccessful;
  }
  backend_ = std::make_shared<GlGraphicsBackend>(window, /*owns_window=*/true);
  previous_backend_ = SetActiveGraphicsBackend(backend_);
  std::weak_ptr<GlGraphicsBackend> weak = backend_;
  presenter_ = std::make_unique<ui::SDLPresenter>([weak]() -> std::shared_ptr<const GpuFrame> {
    auto backend = weak.lock();
    return backend ? backend->LatestFrame() : nullptr;
  });
  log.info("The gpu GPU plug-in draws through OpenGL 3.3");
  return kernel::kStatusSuccess;
}

ui::Presenter* GpuGraphicsSystem::presenter() { return presenter_.get(); }

GraphicsProvider* GpuGraphicsSystem::provider() { return presenter_ ? this : nullptr; }

std::unique_ptr<ui::ImmediateDrawer> GpuGraphicsSystem::CreateImmediateDrawer() {
  return std::make_unique<ui::SDLImmediateDrawer>();
}

void GpuGraphicsSystem::InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                                bool blocking) {
  // Host programs are built in; nothing is stored.
  GetLoggerRaw(log::core())
      ->info("gpu GPU plug-in: host programs are built in; no shader storage for title {:08X} in {} ({})", title_id,
             cache_root.string(), blocking ? "blocking" : "in the background");
}

}  // namespace zix::system
