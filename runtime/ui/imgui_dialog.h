// A dialog drawn by the ImGui drawer: it registers with the drawer when made and shows while it
// exists.
#pragma once

#include "runtime/system/achievement_manager.h"

struct ImGuiIO;

namespace zix::ui {

class ImGuiDrawer;

class ImGuiDialog {
 public:
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;
  virtual ~ImGuiDialog();

  ImGuiDrawer* drawer() const { return drawer_; }

  // Draws the dialog's ImGui windows; the drawer calls it once per frame, with its context current.
  virtual void OnDraw(ImGuiIO& /*io*/) {}

 protected:
  ImGuiDialog() = default;  // drawn by nobody
  explicit ImGuiDialog(ImGuiDrawer* drawer);

 private:
  friend class ImGuiDrawer;
  ImGuiDrawer* drawer_ = nullptr;
};

// The dialog that announces achievements as they are unlocked.
class AchievementNotificationDialog : public ImGuiDialog {
 public:
  // Any thread: shows the unlocked achievement.
  virtual void ShowAchievement(const system::AchievementEvent& /*event*/) {}

 protected:
  AchievementNotificationDialog() = default;
  explicit AchievementNotificationDialog(ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}
};

}  // namespace zix::ui
