// The platform's controllers and keyboard as the runtime's input source: SDL's game controllers
// (hot-plugged, mapped by SDL's built-in mapping database) and the window's keys, reported into
// the default input system on the UI thread. The one owner of the SDL controllers it opens: the
// title's vibration reaches them through it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "runtime/base/types.h"
#include "runtime/input/default_input_system.h"
#include "runtime/system/input_system.h"
#include "runtime/ui/ui_event.h"

struct _SDL_GameController;
union SDL_Event;

namespace zix::ui {

class SDLWindow;
class SDLWindowedAppContext;

class SDLInputSource final : public WindowInputListener, public WindowListener {
 public:
  // The place among the window's input listeners: after the shell's key binds and its overlays.
  static constexpr int kInputOrder = 128;

  // UI thread. Starts SDL's controller subsystem (logged when it cannot); the controllers already
  // plugged in arrive as events.
  SDLInputSource(SDLWindowedAppContext& context, Window& window, input::DefaultInputSystem& input);
  // UI thread. Every controller leaves its port before it is closed.
  ~SDLInputSource() override;
  SDLInputSource(const SDLInputSource&) = delete;
  SDLInputSource& operator=(const SDLInputSource&) = delete;

  void OnKeyDown(KeyEvent& event) override;
  void OnKeyUp(KeyEvent& event) override;
  void OnKeyChar(KeyEvent& event) override;
  void OnLostFocus(UISetupEvent& event) override;

  // The console controls of an SDL controller's state: Y axes turned up-positive, triggers 0-255.
  static system::PadControls ReadControls(_SDL_GameController* controller);

 private:
  void HandleEvent(const SDL_Event& event);
  void Open(int device_index);
  void Close(s32 instance_id);
  void Report(s32 instance_id);
  void Rumble(s32 instance_id, u16 left, u16 right);

  SDLWindowedAppContext& context_;
  Window& window_;
  input::DefaultInputSystem& input_;
  bool controllers_started_ = false;
  u64 event_handler_id_ = 0;

  // Guards the controllers against vibration from the title's threads.
  std::mutex mutex_;
  std::map<s32, _SDL_GameController*> controllers_;
  std::set<std::string> unmapped_logged_;  // UI thread
};

// The source factory of the default input system: an SDL source for an SDL window.
input::DefaultInputSystem::SourceFactory SDLInputSourceFactory();

}  // namespace zix::ui
