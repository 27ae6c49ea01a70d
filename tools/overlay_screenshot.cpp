// Takes a picture of the overlays: starts the shell's presentation with the built-in "null" GPU
// plug-in in a real window, presses F3 as a user would, paints a frame and writes it as a PNG file.
//
//   overlay_screenshot <out.png> [more keys: F3 Backtick F4 F7 ...]
//
// scripts/screenshot runs it under a virtual X server.
#include <png.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "runtime/cvar/flag.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/sdl_presenter.h"
#include "runtime/ui/sdl_window.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "sdk/src/ui/zix_app.h"

namespace {

class ScreenshotApp : public zix::ZixApp {
 public:
  explicit ScreenshotApp(zix::ui::WindowedAppContext& context) : ZixApp(context, "quorlan", zix::PPCImageInfo{}, "") {}

  bool Start() {
    log_sink_ = std::make_shared<zix::LogCaptureSink>();
    zix::AddSink(log_sink_);
    return SetupPresentation();
  }
  zix::ui::SDLWindow* window() { return dynamic_cast<zix::ui::SDLWindow*>(window_.get()); }
};

bool WritePng(const std::string& path, const zix::ui::CapturedFrame& frame) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = png != nullptr && info != nullptr;
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < frame.height; ++y) {
      png_write_row(png, frame.rgba.data() + size_t{y} * frame.width * 4);
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

void PressKey(SDL_Scancode code, uint32_t window_id) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = window_id;
  event.key.keysym.scancode = code;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  SDL_PushEvent(&event);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <out.png> [keys...]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  std::vector<std::string> keys = {"F3"};
  for (int i = 2; i < argc; ++i) keys.emplace_back(argv[i]);

  zix::InitLoggingEarly();
  zix::cvar::SetFlagByName("gpu_plugin", "null");
  zix::ui::SDLWindowedAppContext context;
  if (!context.Initialize()) return 1;
  int result = 1;
  {
    ScreenshotApp app(context);
    if (app.Start() && app.window() != nullptr && app.window()->presenter() != nullptr) {
      const uint32_t window_id = SDL_GetWindowID(app.window()->sdl_window());
      const std::map<std::string, SDL_Scancode> codes = {
          {"F3", SDL_SCANCODE_F3}, {"F4", SDL_SCANCODE_F4}, {"F7", SDL_SCANCODE_F7}, {"Backtick", SDL_SCANCODE_GRAVE}};
      for (const std::string& key : keys) {
        if (auto it = codes.find(key); it != codes.end()) PressKey(it->second, window_id);
      }
      // The pushed keys go through SDL's queue and the window, as typed ones do; then a few frames
      // let the overlay settle at its size.
      SDL_Event event;
      for (int frame = 0; frame < 5; ++frame) {
        while (SDL_PollEvent(&event)) context.DispatchEvent(event);
        app.window()->Paint();
        SDL_Delay(16);
      }
      auto* presenter = dynamic_cast<zix::ui::SDLPresenter*>(app.window()->presenter());
      zix::ui::CapturedFrame frame;
      if (presenter != nullptr && presenter->PaintAndCapture(frame) && WritePng(out, frame)) {
        std::printf("wrote %s (%ux%u)\n", out.c_str(), frame.width, frame.height);
        result = 0;
      } else {
        std::fprintf(stderr, "overlay_screenshot: cannot paint or write %s\n", out.c_str());
      }
    }
    app.OnDestroy();
  }
  return result;
}
