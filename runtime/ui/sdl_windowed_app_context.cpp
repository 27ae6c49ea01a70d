#include "runtime/ui/sdl_windowed_app_context.h"

#include <vector>

#include <SDL2/SDL.h>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::ui {

namespace {

// Runs the handler of every id in `ids` that is still registered: a handler may remove others.
template <typename Handler, typename... Args>
void RunHandlers(const std::map<uint64_t, Handler>& handlers, Args&... args) {
  std::vector<uint64_t> ids;
  ids.reserve(handlers.size());
  for (const auto& [id, handler] : handlers) ids.push_back(id);
  for (uint64_t id : ids) {
    auto it = handlers.find(id);
    if (it == handlers.end()) continue;
    Handler handler = it->second;  // a copy: the handler may remove itself
    handler(args...);
  }
}

}  // namespace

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

uint64_t SDLWindowedAppContext::AddEventHandler(EventHandler handler) {
  const uint64_t id = next_handler_id_++;
  event_handlers_.emplace(id, std::move(handler));
  return id;
}

void SDLWindowedAppContext::RemoveEventHandler(uint64_t id) { event_handlers_.erase(id); }

uint64_t SDLWindowedAppContext::AddFrameHandler(FrameHandler handler) {
  const uint64_t id = next_handler_id_++;
  if (frame_handlers_.empty()) next_frame_ = std::chrono::steady_clock::now();
  frame_handlers_.emplace(id, std::move(handler));
  return id;
}

void SDLWindowedAppContext::RemoveFrameHandler(uint64_t id) { frame_handlers_.erase(id); }

void SDLWindowedAppContext::DispatchEvent(const SDL_Event& event) { RunHandlers(event_handlers_, event); }

void SDLWindowedAppContext::RunFrameHandlers() {
  const auto now = std::chrono::steady_clock::now();
  if (frame_handlers_.empty() || now < next_frame_) return;
  // Late frames are not made up for: the next one is due a full interval from now.
  next_frame_ = now + kFrameInterval;
  RunHandlers(frame_handlers_);
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  if (!initialized_) return 1;
  while (!HasQuitFromUIThread()) {
    SDL_Event event;
    // Block only when nothing is waiting to run; a function posted meanwhile pushes a wake event.
    int have = 0;
    if (HasPendingFunctions()) {
      have = SDL_PollEvent(&event);
    } else if (!frame_handlers_.empty()) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_frame_ - std::chrono::steady_clock::now());
      have = wait.count() > 0 ? SDL_WaitEventTimeout(&event, static_cast<int>(wait.count())) : SDL_PollEvent(&event);
    } else {
      have = SDL_WaitEvent(&event);
    }
    while (have) {
      if (event.type == wake_event_type_) {
        wake_posted_.store(false);
      } else if (event.type == SDL_QUIT) {
        DispatchEvent(event);  // open windows close first
        QuitFromUIThread();
      } else {
        DispatchEvent(event);
      }
      have = SDL_PollEvent(&event);
    }
    ExecutePendingFunctionsFromUIThread(true);
    if (!HasQuitFromUIThread()) RunFrameHandlers();
  }
  return exit_code();
}

}  // namespace zix::ui
