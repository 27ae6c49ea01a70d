// The windowed application context over SDL: the message loop takes SDL's events, then waits on
// its own for the display connection, a posted function or the next frame. It never waits inside
// SDL, so no other thread ever has SDL wake it through a display connection of SDL's own, which
// would end the process once the display is gone. Windows receive their events through event
// handlers; while a frame handler is registered the loop also wakes once per frame to draw.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/ui/windowed_app_context.h"

union SDL_Event;
struct SDL_Window;

namespace zix::ui {

class SDLWindowedAppContext final : public WindowedAppContext {
 public:
  using EventHandler = std::function<void(const SDL_Event&)>;
  using FrameHandler = std::function<void()>;

  // The pause between two frames while a frame handler is registered (about 60 frames a second).
  static constexpr std::chrono::milliseconds kFrameInterval{16};
  // The longest the loop waits without frame handlers: what SDL learns without the display
  // connection (a controller plugged in, an event another thread pushed) waits at most this long.
  static constexpr std::chrono::milliseconds kIdleInterval{50};

  SDLWindowedAppContext() = default;
  ~SDLWindowedAppContext() override;

  // Starts SDL's video and event subsystems; false, with the reason logged, when SDL cannot start
  // (no display and no SDL_VIDEODRIVER=dummy, for example).
  bool Initialize();

  // Runs until QuitFromUIThread (or SDL's quit event); each pass handles the waiting events, a lost
  // display, then the pending and deferred functions, and draws a frame when one is due. Returns
  // the exit code given to QuitFromUIThread (0 for SDL's quit event).
  int RunMainMessageLoop();

  // UI thread. Every SDL event the loop takes goes to every event handler; the ids remove them.
  uint64_t AddEventHandler(EventHandler handler);
  void RemoveEventHandler(uint64_t id);
  // UI thread. Frame handlers run once per frame interval from the loop.
  uint64_t AddFrameHandler(FrameHandler handler);
  void RemoveFrameHandler(uint64_t id);

  // UI thread: hands one event to the event handlers, as the loop does.
  void DispatchEvent(const SDL_Event& event);

  // UI thread: `handler` runs on the UI thread, once, when the display connection or the program's
  // window on it is lost, with the reason. Without a handler the loop ends with exit code 1.
  void SetDisplayLostHandler(std::function<void(const std::string& reason)> handler);

  // UI thread, by each window as it is made and before it is destroyed: its display connection
  // is watched for loss, and the loop wakes for its events.
  void AttachWindow(SDL_Window* window);
  void DetachWindow(SDL_Window* window);

 protected:
  void NotifyUILoopOfPendingFunctions() override;

 private:
  void RunFrameHandlers();
  // Sleeps until the display connection has news, a function is posted, the next frame is due
  // (with `frames`) or the idle interval has passed.
  void WaitForWork(bool frames);
  // UI thread, when it met the loss inside the GL library (painting), to which it must never go
  // back: the loss is handled and posted functions run, without events or frames, until the
  // application quits (the title asked to exit and ended); then the process ends with the exit
  // code, its teardown left to the system.
  [[noreturn]] void EndWhileStrandedInDrawing();
  // Any thread, from inside Xlib's handler: only records and wakes the loop.
  void NoteDisplayLost(std::string_view reason);
  // UI thread: hands a recorded loss to the handler, once.
  void HandleDisplayLoss();

  bool initialized_ = false;
  bool watching_x11_ = false;
  int wake_fd_ = -1;     // an eventfd that posted functions write to
  int display_fd_ = -1;  // the X connection of the windows, when they are on X
  std::atomic<bool> display_lost_{false};
  std::mutex lost_mutex_;
  std::string lost_reason_;  // under lost_mutex_
  bool loss_handled_ = false;
  std::function<void(const std::string&)> display_lost_handler_;
  uint64_t next_handler_id_ = 1;
  std::map<uint64_t, EventHandler> event_handlers_;
  std::map<uint64_t, FrameHandler> frame_handlers_;
  std::chrono::steady_clock::time_point next_frame_{};
};

}  // namespace zix::ui
