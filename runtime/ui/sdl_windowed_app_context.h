// The windowed application context over SDL: the message loop waits for SDL events, and posted
// functions wake it with an event of its own.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/ui/windowed_app_context.h"

namespace zix::ui {

class SDLWindowedAppContext final : public WindowedAppContext {
 public:
  SDLWindowedAppContext() = default;
  ~SDLWindowedAppContext() override;

  // Starts SDL's video and event subsystems; false, with the reason logged, when SDL cannot start
  // (no display and no SDL_VIDEODRIVER=dummy, for example).
  bool Initialize();

  // Runs until QuitFromUIThread (or SDL's quit event, such as Ctrl+C in the terminal); each pass
  // handles the waiting events and then the pending and deferred functions. Returns the exit code
  // given to QuitFromUIThread (0 for SDL's quit event).
  int RunMainMessageLoop();

 protected:
  void NotifyUILoopOfPendingFunctions() override;

 private:
  bool initialized_ = false;
  uint32_t wake_event_type_ = 0;
  std::atomic<bool> wake_posted_{false};
};

}  // namespace zix::ui
