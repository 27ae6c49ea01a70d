// What the screenshot programs share: the shell's application with only its presentation set up
// (the GPU plug-in the gpu_plugin flag names, the window and the overlays), and a PNG writer for
// the painted window.
#pragma once

#include <memory>
#include <string>

#include "runtime/ui/sdl_presenter.h"
#include "runtime/ui/sdl_window.h"
#include "sdk/src/ui/zix_app.h"

namespace screenshot {

class ScreenshotApp : public zix::ZixApp {
 public:
  explicit ScreenshotApp(zix::ui::WindowedAppContext& context);

  // Captures the log for the console overlay and sets up the presentation; false when it fails.
  bool Start();
  zix::ui::SDLWindow* window();
  // The window's presenter; null before Start or when the plug-in presents nothing.
  zix::ui::SDLPresenter* presenter();
  zix::system::GraphicsSystem* graphics_system() { return runtime_config_.graphics_system.get(); }
};

// Writes the frame as an 8-bit RGBA PNG file; false when the file cannot be written.
bool WritePng(const std::string& path, const zix::ui::CapturedFrame& frame);

}  // namespace screenshot
