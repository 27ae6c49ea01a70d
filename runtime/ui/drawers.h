// The two drawers of the overlays: the low-level 2-D drawer of the graphics provider and the
// immediate-mode GUI drawer over it. Both draw through a presenter, which may be absent.
#pragma once

namespace zix::ui {

class Presenter;

class ImmediateDrawer {
 public:
  ImmediateDrawer(const ImmediateDrawer&) = delete;
  ImmediateDrawer& operator=(const ImmediateDrawer&) = delete;
  virtual ~ImmediateDrawer() = default;

  Presenter* presenter() const { return presenter_; }
  virtual void SetPresenter(Presenter* presenter) { presenter_ = presenter; }

 protected:
  ImmediateDrawer() = default;

 private:
  Presenter* presenter_ = nullptr;
};

class ImGuiDrawer {
 public:
  ImGuiDrawer(const ImGuiDrawer&) = delete;
  ImGuiDrawer& operator=(const ImGuiDrawer&) = delete;
  virtual ~ImGuiDrawer() = default;

  Presenter* presenter() const { return presenter_; }
  ImmediateDrawer* immediate_drawer() const { return immediate_drawer_; }
  virtual void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
  virtual void SetImmediateDrawer(ImmediateDrawer* drawer) { immediate_drawer_ = drawer; }

 protected:
  ImGuiDrawer() = default;

 private:
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
};

}  // namespace zix::ui
