// A dialog drawn by the ImGui drawer; it shows while it exists.
#pragma once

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
class AchievementNotificationDialog : public ImGuiDialog {};

}  // namespace zix::ui
