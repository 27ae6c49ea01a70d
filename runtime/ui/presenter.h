// What puts frames on a window: the presenter paints its own picture and then lets the overlays
// (the ImGui drawer) draw over it, in ascending order.
#pragma once

#include <cstdint>
#include <vector>

namespace zix::ui {

class Presenter;
class Window;

// One frame being painted.
struct UIDrawContext {
  Presenter* presenter = nullptr;
  uint32_t width = 0;  // pixels
  uint32_t height = 0;
};

class PresenterOverlay {
 public:
  virtual ~PresenterOverlay() = default;
  virtual void DrawOverlay(UIDrawContext& context) = 0;
};

class Presenter {
 public:
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
  virtual ~Presenter() = default;

  // Overlays draw in ascending order after the presenter's own picture. UI thread.
  void AddOverlay(PresenterOverlay* overlay, int order);
  void RemoveOverlay(PresenterOverlay* overlay);

  // Binds the presenter to the window it paints on (one at a time); false when it cannot paint
  // there. The window calls these from its SetPresenter.
  virtual bool AttachWindow(Window& window) = 0;
  virtual void DetachWindow() = 0;

  // Paints one frame on the attached window; false when there is nothing to paint on.
  virtual bool Paint() = 0;

 protected:
  Presenter() = default;

  void DrawOverlays(UIDrawContext& context);

 private:
  struct OrderedOverlay {
    PresenterOverlay* overlay;
    int order;
  };
  std::vector<OrderedOverlay> overlays_;
};

}  // namespace zix::ui
