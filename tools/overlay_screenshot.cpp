// Takes a picture of the overlays: starts the shell's presentation with the built-in "null" GPU
// plug-in in a real window, presses F3 as a user would, paints a frame and writes it as a PNG file.
//
//   overlay_screenshot <out.png> [more keys: F3 Backtick F4 F7 ...]
//
// scripts/screenshot runs it under a virtual X server.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "runtime/cvar/flag.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "tools/screenshot_app.h"

namespace {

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
    screenshot::ScreenshotApp app(context);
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
      zix::ui::SDLPresenter* presenter = app.presenter();
      zix::ui::CapturedFrame frame;
      if (presenter != nullptr && presenter->PaintAndCapture(frame) && screenshot::WritePng(out, frame)) {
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
