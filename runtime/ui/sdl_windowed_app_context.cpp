#include "runtime/ui/sdl_windowed_app_context.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL2/SDL.h>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/x11_display_loss.h"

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
  if (watching_x11_) x11::SetLossReporter(nullptr);
  // A lost connection cannot be closed: Xlib would end the process trying.
  if (initialized_ && !x11::ConnectionLost()) SDL_Quit();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool SDLWindowedAppContext::Initialize() {
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) {
    GetLoggerRaw(log::core())->error("Failed to initialize the message loop: {}", std::strerror(errno));
    return false;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    GetLoggerRaw(log::core())->error("Failed to initialize SDL: {}", SDL_GetError());
    return false;
  }
  initialized_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string_view(driver) == "x11") {
    watching_x11_ = true;
    x11::SetLossReporter([this](std::string_view reason) { NoteDisplayLost(reason); },
                         [this] {
                           if (IsInUIThread()) EndWhileStrandedInDrawing();
                         });
  }
  return true;
}

void SDLWindowedAppContext::NotifyUILoopOfPendingFunctions() {
  if (wake_fd_ < 0) return;
  const uint64_t one = 1;
  // A full counter already wakes the loop; nothing else can fail here.
  [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof(one));
}

void SDLWindowedAppContext::SetDisplayLostHandler(std::function<void(const std::string& reason)> handler) {
  display_lost_handler_ = std::move(handler);
}

void SDLWindowedAppContext::AttachWindow(SDL_Window* window) {
  const int fd = x11::WatchWindow(window);
  if (fd >= 0) display_fd_ = fd;
}

void SDLWindowedAppContext::DetachWindow(SDL_Window* window) { x11::UnwatchWindow(window); }

void SDLWindowedAppContext::NoteDisplayLost(std::string_view reason) {
  {
    std::lock_guard lock(lost_mutex_);
    if (lost_reason_.empty()) lost_reason_ = reason;
  }
  display_lost_.store(true);
  NotifyUILoopOfPendingFunctions();
}

void SDLWindowedAppContext::HandleDisplayLoss() {
  if (loss_handled_ || !display_lost_.load()) return;
  loss_handled_ = true;
  std::string reason;
  {
    std::lock_guard lock(lost_mutex_);
    reason = lost_reason_;
  }
  if (display_lost_handler_) {
    display_lost_handler_(reason);
  } else {
    GetLoggerRaw(log::core())->error("{}", reason);
    QuitFromUIThread(1);
  }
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

void SDLWindowedAppContext::EndWhileStrandedInDrawing() {
  while (!HasQuitFromUIThread()) {
    HandleDisplayLoss();
    ExecutePendingFunctionsFromUIThread(true);
    if (!HasQuitFromUIThread() && !HasPendingFunctions()) WaitForWork(false);
  }
  GetLoggerRaw(log::core())->info("Ending without closing the display");
  FlushLogging();
  std::_Exit(exit_code());
}

void SDLWindowedAppContext::WaitForWork(bool frames) {
  auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kIdleInterval);
  if (frames && !frame_handlers_.empty()) {
    const auto until_frame = next_frame_ - std::chrono::steady_clock::now();
    // Rounded up: waking early would only find the frame not yet due.
    wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(until_frame), std::chrono::milliseconds(0));
  }
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {display_fd_, POLLIN, 0}};
  // A lost connection reads as always ready: it is no longer waited on.
  const nfds_t count = display_fd_ >= 0 && !display_lost_.load() ? 2 : 1;
  // A signal ends the wait early (EINTR); the next pass takes what it brought.
  if (::poll(fds, count, static_cast<int>(wait.count())) > 0 && (fds[0].revents & POLLIN) != 0) {
    uint64_t posts = 0;
    [[maybe_unused]] const ssize_t got = ::read(wake_fd_, &posts, sizeof(posts));
  }
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  if (!initialized_) return 1;
  while (!HasQuitFromUIThread()) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
        DispatchEvent(event);  // open windows close first
        QuitFromUIThread();
      } else {
        DispatchEvent(event);
      }
    }
    HandleDisplayLoss();
    ExecutePendingFunctionsFromUIThread(true);
    if (!HasQuitFromUIThread()) RunFrameHandlers();
    if (!HasQuitFromUIThread() && !HasPendingFunctions()) WaitForWork(true);
  }
  return exit_code();
}

}  // namespace zix::ui
