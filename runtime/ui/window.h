// A top-level window: its open phase, size and DPI, its presenter and its listeners. The platform
// window derives from it and keeps these up to date from the platform's events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/ui_event.h"

namespace zix::ui {

class Presenter;
class WindowedAppContext;

class Window {
 public:
  enum class OpenPhase : int {
    kNotOpened = 1,
    kOpening = 2,
    kOpen = 3,
    kClosed = 4,
  };

  // Where DPI is measured from: a DPI of 96 is a scale of 1.
  static constexpr uint32_t kReferenceDpi = 96;

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  // The platform window of `context`'s platform, not yet shown; null (with the reason logged) when
  // the platform cannot make one. UI thread.
  static std::unique_ptr<Window> Create(WindowedAppContext& context, std::string_view title, uint32_t width,
                                        uint32_t height);

  // Shows the window; false when it cannot be shown. A full-screen state set before opening
  // applies from the start.
  virtual bool Open();
  const std::string& title() const { return title_; }
  virtual void SetTitle(std::string_view title);
  bool IsFullscreen() const { return fullscreen_; }
  virtual void SetFullscreen(bool fullscreen);

  OpenPhase phase() const { return phase_; }
  bool IsOpen() const { return phase_ == OpenPhase::kOpen; }
  // The client area in pixels; meaningful while the window is open.
  uint32_t physical_width() const { return physical_width_; }
  uint32_t physical_height() const { return physical_height_; }
  uint32_t reference_dpi() const { return kReferenceDpi; }
  // The current DPI; 0 when the platform reports none.
  uint32_t dpi() const { return dpi_; }

  Presenter* presenter() const { return presenter_; }
  virtual void SetPresenter(Presenter* presenter);

  virtual void AddListener(WindowListener* listener);
  virtual void RemoveListener(WindowListener* listener);
  // Input listeners are called in ascending `order`.
  virtual void AddInputListener(WindowInputListener* listener, int order);
  virtual void RemoveInputListener(WindowInputListener* listener);

 protected:
  Window() = default;

  void set_phase(OpenPhase phase) { phase_ = phase; }
  void set_physical_size(uint32_t width, uint32_t height) {
    physical_width_ = width;
    physical_height_ = height;
  }
  void set_dpi(uint32_t dpi) { dpi_ = dpi; }
  void set_fullscreen(bool fullscreen) { fullscreen_ = fullscreen; }

  // Tells every window listener, in the order they were added. A listener may remove itself.
  void NotifyListeners(const std::function<void(WindowListener&)>& notify);
  // Tells the input listeners in ascending order until one marks the event handled.
  template <typename Event>
  void DispatchInput(Event& event, void (WindowInputListener::*handler)(Event&)) {
    const std::vector<OrderedInputListener> listeners = input_listeners_;
    for (const OrderedInputListener& entry : listeners) {
      if (!IsInputListener(entry.listener)) continue;  // removed by an earlier listener
      (entry.listener->*handler)(event);
      if (event.handled) break;
    }
  }

  const std::vector<WindowListener*>& listeners() const { return listeners_; }
  struct OrderedInputListener {
    WindowInputListener* listener;
    int order;
  };
  const std::vector<OrderedInputListener>& input_listeners() const { return input_listeners_; }
  bool IsInputListener(const WindowInputListener* listener) const;

 private:
  std::string title_;
  bool fullscreen_ = false;
  OpenPhase phase_ = OpenPhase::kNotOpened;
  uint32_t physical_width_ = 0;
  uint32_t physical_height_ = 0;
  uint32_t dpi_ = 0;
  Presenter* presenter_ = nullptr;
  std::vector<WindowListener*> listeners_;
  std::vector<OrderedInputListener> input_listeners_;
};

}  // namespace zix::ui
