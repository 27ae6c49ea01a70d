// The windowed application context over SDL: the message loop waits for SDL events, and posted
// functions wake it with an event of its own. Windows receive their events through event handlers;
// while a frame handler is registered the loop also wakes once per frame to draw.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

#include "runtime/ui/windowed_app_context.h"

union SDL_Event;

namespace zix::ui {

class SDLWindowedAppContext final : public WindowedAppContext {
 public:
  using EventHandler = std::function<void(const SDL_Event&)>;
  using FrameHandler = std::function<void()>;

  // The pause between two frames while a frame handler is registered (about 60 frames a second).
  static constexpr std::chrono::milliseconds kFrameInterval{16};

  SDLWindowedAppContext() = default;
  ~SDLWindowedAppContext() override;

  // Starts SDL's video and event subsystems; false, with the reason logged, when SDL cannot start
  // (no display and no SDL_VIDEODRIVER=dummy, for example).
  bool Initialize();

  // Runs until QuitFromUIThread (or SDL's quit event, such as Ctrl+C in the terminal); each pass
  // handles the waiting events and then the pending and deferred functions, and draws a frame when
  // one is due. Returns the exit code given to QuitFromUIThread (0 for SDL's quit event).
  int RunMainMessageLoop();

  // UI thread. Every SDL event the loop takes goes to every event handler; the ids remove them.
  uint64_t AddEventHandler(EventHandler handler);
  void RemoveEventHandler(uint64_t id);
  // UI thread. Frame handlers run once per frame interval from the loop.
  uint64_t AddFrameHandler(FrameHandler handler);
  void RemoveFrameHandler(uint64_t id);

  // UI thread: hands one event to the event handlers, as the loop does.
  void DispatchEvent(const SDL_Event& event);

 protected:
  void NotifyUILoopOfPendingFunctions() override;

 private:
  void RunFrameHandlers();

  bool initialized_ = false;
  uint32_t wake_event_type_ = 0;
  std::atomic<bool> wake_posted_{false};
  uint64_t next_handler_id_ = 1;
  std::map<uint64_t, EventHandler> event_handlers_;
  std::map<uint64_t, FrameHandler> frame_handlers_;
  std::chrono::steady_clock::time_point next_frame_{};
};

}  // namespace zix::ui
