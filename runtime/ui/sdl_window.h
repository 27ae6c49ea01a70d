// The window over SDL: made hidden, shown by Open, kept up to date from SDL's window, keyboard and
// mouse events, and painted once per frame of the message loop while it has a presenter.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/ui/window.h"

struct SDL_Window;
union SDL_Event;

namespace zix::ui {

class SDLWindowedAppContext;

class SDLWindow final : public Window {
 public:
  // Null, with SDL's reason logged, when SDL cannot make the window.
  static std::unique_ptr<SDLWindow> Create(SDLWindowedAppContext& context, std::string_view title, uint32_t width,
                                           uint32_t height);
  ~SDLWindow() override;

  bool Open() override;
  void SetTitle(std::string_view title) override;
  void SetFullscreen(bool fullscreen) override;
  void SetPresenter(Presenter* presenter) override;

  SDL_Window* sdl_window() const { return window_; }
  SDLWindowedAppContext& context() const { return context_; }

  // Paints one frame through the presenter now; false without a presenter or while not open.
  bool Paint();

 private:
  SDLWindow(SDLWindowedAppContext& context, SDL_Window* window);

  void HandleEvent(const SDL_Event& event);
  void HandleWindowEvent(const SDL_Event& event);
  // Tells the listeners the window is asked to close, closes it, then tells them it is closing.
  void Close();
  bool IsOurs(uint32_t window_id) const;
  void UpdateSizeAndDpi();
  void ApplyFullscreen();
  // Frames are drawn only while open with a presenter.
  void UpdateFrameHandler();

  SDLWindowedAppContext& context_;
  SDL_Window* window_;
  uint32_t window_id_;
  uint64_t event_handler_id_ = 0;
  uint64_t frame_handler_id_ = 0;
};

}  // namespace zix::ui
