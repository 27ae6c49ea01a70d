#include "runtime/ui/achievements_overlay_dialog.h"

#include <fmt/format.h>
#include <imgui.h>

#include "runtime/ui/imgui_drawer.h"

namespace zix::ui {

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer,
                                                     Runtime* runtime, system::AchievementManager* achievements)
    : ImGuiDialog(drawer), immediate_drawer_(immediate_drawer), runtime_(runtime), achievements_(achievements) {}

std::vector<std::string> AchievementsOverlayDialog::Lines() const {
  const std::vector<system::AchievementEvent> unlocked =
      achievements_ != nullptr ? achievements_->UnlockedAchievements() : std::vector<system::AchievementEvent>{};
  if (unlocked.empty()) return {"No achievements unlocked yet"};
  std::vector<std::string> lines;
  for (const system::AchievementEvent& a : unlocked) {
    lines.push_back(a.description.empty() ? a.name : fmt::format("{}: {}", a.name, a.description));
  }
  return lines;
}

void AchievementsOverlayDialog::OnDraw(ImGuiIO& io) {
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.6f), ImGuiCond_Appearing);
  if (drawer() != nullptr) ImGui::SetNextWindowBgAlpha(drawer()->style().overlay_alpha);
  if (ImGui::Begin("Achievements", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
    for (const std::string& line : Lines()) ImGui::TextWrapped("%s", line.c_str());
  }
  ImGui::End();
}

}  // namespace zix::ui
