// A graphics system, as a GPU plug-in provides it: presentation set-up, the presenter the window
// and overlays draw through, the provider of 2-D drawers, and the title's shader storage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace zix::ui {
class ImmediateDrawer;
class Presenter;
class WindowedAppContext;
}  // namespace zix::ui

namespace zix::system {

class GraphicsProvider {
 public:
  virtual ~GraphicsProvider() = default;
  // Null when the provider cannot draw in two dimensions.
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() = 0;
};

class GraphicsSystem {
 public:
  virtual ~GraphicsSystem() = default;

  // A console status: 0x40000000 or more is a failure.
  virtual uint32_t SetupPresentation(ui::WindowedAppContext& app_context) = 0;
  // Null when the system presents nothing.
  virtual ui::Presenter* presenter() = 0;
  // Null when the system offers no provider.
  virtual GraphicsProvider* provider() = 0;
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) = 0;
};

}  // namespace zix::system
