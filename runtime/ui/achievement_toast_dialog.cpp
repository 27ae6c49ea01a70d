#include "runtime/ui/achievement_toast_dialog.h"

#include <imgui.h>

#include "runtime/ui/imgui_drawer.h"

namespace zix::ui {

AchievementToastDialog::AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer,
                                               Runtime* runtime, Clock clock)
    : AchievementNotificationDialog(drawer),
      immediate_drawer_(immediate_drawer),
      runtime_(runtime),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

void AchievementToastDialog::ShowAchievement(const system::AchievementEvent& event) {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  toasts_.push_back(Toast{event, now + kShowTime});
}

std::vector<system::AchievementEvent> AchievementToastDialog::Showing() {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  std::erase_if(toasts_, [now](const Toast& toast) { return toast.until <= now; });
  std::vector<system::AchievementEvent> showing;
  for (const Toast& toast : toasts_) showing.push_back(toast.event);
  return showing;
}

void AchievementToastDialog::OnDraw(ImGuiIO& io) {
  const std::vector<system::AchievementEvent> showing = Showing();
  if (showing.empty()) return;
  constexpr float kMargin = 10.0f;
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - kMargin, io.DisplaySize.y - kMargin), ImGuiCond_Always,
                          ImVec2(1.0f, 1.0f));
  if (drawer() != nullptr) ImGui::SetNextWindowBgAlpha(drawer()->style().overlay_alpha);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("Achievement unlocked", nullptr, kFlags)) {
    for (const system::AchievementEvent& event : showing) {
      ImGui::Text("Achievement unlocked: %s", event.name.c_str());
      if (!event.description.empty()) ImGui::TextUnformatted(event.description.c_str());
    }
  }
  ImGui::End();
}

}  // namespace zix::ui
