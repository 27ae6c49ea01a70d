// A dialog drawn by the ImGui drawer; it shows while it exists.
#pragma once

#include "runtime/system/achievement_manager.h"

namespace zix::ui {

class ImGuiDialog {
 public:
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;
  virtual ~ImGuiDialog() = default;

 protected:
  ImGuiDialog() = default;
};

// The dialog that announces achievements as they are unlocked.
class AchievementNotificationDialog : public ImGuiDialog {
 public:
  // Any thread: shows the unlocked achievement.
  virtual void ShowAchievement(const system::AchievementEvent& /*event*/) {}
};

}  // namespace zix::ui
