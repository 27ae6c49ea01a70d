#include "runtime/ui/sdl_windowed_app_context.h"

#include <SDL2/SDL.h>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::ui {

SDLWindowedAppContext::~SDLWindowedAppContext() {
  if (initialized_) SDL_Quit();
}

bool SDLWindowedAppContext::Initialize() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    GetLoggerRaw(log::core())->error("Failed to initialize SDL: {}", SDL_GetError());
    return false;
  }
  initialized_ = true;
  wake_event_type_ = SDL_RegisterEvents(1);
  if (wake_event_type_ == static_cast<uint32_t>(-1)) {
    GetLoggerRaw(log::core())->error("Failed to initialize SDL: no user event type left");
    return false;
  }
  return true;
}

void SDLWindowedAppContext::NotifyUILoopOfPendingFunctions() {
  if (!initialized_ || wake_posted_.exchange(true)) return;
  SDL_Event event{};
  event.type = wake_event_type_;
  if (SDL_PushEvent(&event) != 1) wake_posted_.store(false);
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  if (!initialized_) return 1;
  while (!HasQuitFromUIThread()) {
    SDL_Event event;
    // Block only when nothing is waiting to run; a function posted meanwhile pushes a wake event.
    int have = HasPendingFunctions() ? SDL_PollEvent(&event) : SDL_WaitEvent(&event);
    while (have) {
      if (event.type == wake_event_type_) {
        wake_posted_.store(false);
      } else if (event.type == SDL_QUIT) {
        QuitFromUIThread();
      }
      have = SDL_PollEvent(&event);
    }
    ExecutePendingFunctionsFromUIThread(true);
  }
  return exit_code();
}

}  // namespace zix::ui
