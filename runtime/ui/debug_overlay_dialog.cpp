#include "runtime/ui/debug_overlay_dialog.h"

#include <fmt/format.h>
#include <imgui.h>

#include "runtime/ui/imgui_drawer.h"

namespace zix::ui {

DebugOverlayDialog::DebugOverlayDialog(ImGuiDrawer* drawer, StatsProvider provider)
    : ImGuiDialog(drawer), provider_(std::move(provider)) {}

std::vector<std::string> DebugOverlayDialog::Lines() const {
  if (!provider_) return {"No frame statistics available"};
  const FrameStats stats = provider_();
  return {
      fmt::format("Frames: {}", stats.frame_count),
      fmt::format("Frame time: {:.2f} ms (average {:.2f} ms)", stats.frame_time_ms, stats.average_frame_time_ms),
      fmt::format("FPS: {:.1f}", stats.frames_per_second),
  };
}

void DebugOverlayDialog::OnDraw(ImGuiIO&) {
  constexpr float kMargin = 10.0f;
  ImGui::SetNextWindowPos(ImVec2(kMargin, kMargin), ImGuiCond_Always);
  if (drawer() != nullptr) ImGui::SetNextWindowBgAlpha(drawer()->style().overlay_alpha);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("Debug overlay", nullptr, kFlags)) {
    for (const std::string& line : Lines()) ImGui::TextUnformatted(line.c_str());
  }
  ImGui::End();
}

}  // namespace zix::ui
