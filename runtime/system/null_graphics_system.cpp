#include "runtime/system/null_graphics_system.h"

#include "runtime/kernel/status.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/sdl_immediate_drawer.h"
#include "runtime/ui/sdl_presenter.h"
#include "runtime/ui/sdl_windowed_app_context.h"

namespace zix::system {

NullGraphicsSystem::NullGraphicsSystem() = default;
NullGraphicsSystem::~NullGraphicsSystem() = default;

uint32_t NullGraphicsSystem::SetupPresentation(ui::WindowedAppContext& app_context) {
  if (dynamic_cast<ui::SDLWindowedAppContext*>(&app_context) == nullptr) {
    GetLoggerRaw(log::core())->error("The null GPU plug-in presents only through SDL");
    return kernel::kStatusNotSupported;
  }
  presenter_ = std::make_unique<ui::SDLPresenter>();
  return kernel::kStatusSuccess;
}

ui::Presenter* NullGraphicsSystem::presenter() { return presenter_.get(); }

GraphicsProvider* NullGraphicsSystem::provider() { return presenter_ ? this : nullptr; }

std::unique_ptr<ui::ImmediateDrawer> NullGraphicsSystem::CreateImmediateDrawer() {
  return std::make_unique<ui::SDLImmediateDrawer>();
}

void NullGraphicsSystem::InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                                 bool blocking) {
  GetLoggerRaw(log::core())
      ->info("Null GPU plug-in: no shader storage for title {:08X} in {} ({})", title_id, cache_root.string(),
             blocking ? "blocking" : "in the background");
}

}  // namespace zix::system
