// The immediate-mode GUI drawer of the overlays: one ImGui context that draws its dialogs over the
// presenter's frame through an immediate drawer, and receives the window's input while it draws.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/ui/presenter.h"
#include "runtime/ui/style.h"
#include "runtime/ui/ui_event.h"

struct ImFontAtlas;
struct ImGuiContext;
struct ImGuiIO;
struct ImGuiStyle;
struct ImDrawData;

namespace zix::ui {

class ImGuiDialog;
class ImmediateDrawer;
class ImmediateTexture;
class Window;

class ImGuiDrawer : public PresenterOverlay, public WindowInputListener {
 public:
  using FontsHook = std::function<void(ImFontAtlas*)>;
  using StyleHook = std::function<void(ImGuiStyle&, Style&)>;

  // Listens to `window`'s input (null: none) at input order `order`, which is also its order among
  // the presenter's overlays. The hooks may add fonts and change the style; either may be empty.
  ImGuiDrawer(Window* window, int order, FontsHook fonts_hook, StyleHook style_hook);
  ImGuiDrawer(const ImGuiDrawer&) = delete;
  ImGuiDrawer& operator=(const ImGuiDrawer&) = delete;
  ~ImGuiDrawer() override;

  Presenter* presenter() const { return presenter_; }
  ImmediateDrawer* immediate_drawer() const { return immediate_drawer_; }
  virtual void SetPresenter(Presenter* presenter);
  virtual void SetImmediateDrawer(ImmediateDrawer* drawer);

  // The context's input and output state. UI thread.
  ImGuiIO& GetIO();
  const Style& style() const { return style_; }

  // Any thread: whether the last frame's ImGui wanted the mouse for itself (the pointer is over an
  // overlay); false while no dialog is drawn.
  bool WantsCaptureMouse() const { return want_capture_mouse_.load(); }

  // Dialogs register themselves when made and leave when destroyed.
  void AddDialog(ImGuiDialog* dialog);
  void RemoveDialog(ImGuiDialog* dialog);
  bool HasDialogs() const { return !dialogs_.empty(); }

  // One frame of the dialogs on a display of `width` × `height` pixels, drawn through the immediate
  // drawer when there is one. The presenter calls it through DrawOverlay.
  void DrawFrame(uint32_t width, uint32_t height);
  void DrawOverlay(UIDrawContext& context) override;

  void OnKeyDown(KeyEvent& e) override;
  void OnKeyUp(KeyEvent& e) override;
  void OnKeyChar(KeyEvent& e) override;
  void OnMouseDown(MouseEvent& e) override;
  void OnMouseMove(MouseEvent& e) override;
  void OnMouseUp(MouseEvent& e) override;
  void OnMouseWheel(MouseEvent& e) override;

 private:
  class ContextScope;

  void AttachToPresenter(Presenter* presenter);
  void RenderDrawData(const ImDrawData& data);
  void UpdateKey(const KeyEvent& e, bool down);

  Window* window_;
  int order_;
  ImGuiContext* context_ = nullptr;
  Style style_;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  std::unique_ptr<ImmediateTexture> font_texture_;
  std::vector<ImGuiDialog*> dialogs_;
  std::atomic<bool> want_capture_mouse_{false};
  std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace zix::ui
