#include "runtime/ui/console_dialog.h"

#include <imgui.h>

#include "runtime/ui/imgui_drawer.h"

namespace zix::ui {

namespace {

constexpr const char* kLevelNames[] = {"trace", "debug", "info", "warning", "error", "critical"};
constexpr int kLevelCount = static_cast<int>(std::size(kLevelNames));

ImVec4 LevelColor(int level) {
  switch (level) {
    case 0:
    case 1: return ImVec4(0.6f, 0.6f, 0.6f, 1.0f);
    case 3: return ImVec4(1.0f, 0.8f, 0.3f, 1.0f);
    case 4:
    case 5: return ImVec4(1.0f, 0.4f, 0.4f, 1.0f);
    default: return ImVec4(0.9f, 0.9f, 0.9f, 1.0f);
  }
}

}  // namespace

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink)
    : ImGuiDialog(drawer), sink_(std::move(sink)) {}

std::vector<LogEntry> ConsoleDialog::VisibleEntries() const {
  if (!sink_) return {};
  std::vector<LogEntry> entries = sink_->Snapshot();
  std::erase_if(entries, [this](const LogEntry& entry) { return entry.level < min_level_; });
  return entries;
}

void ConsoleDialog::OnDraw(ImGuiIO& io) {
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y * 0.5f), ImGuiCond_Always);
  if (drawer() != nullptr) ImGui::SetNextWindowBgAlpha(drawer()->style().overlay_alpha);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("Console", nullptr, kFlags)) {
    int level = std::clamp(min_level_, 0, kLevelCount - 1);
    ImGui::SetNextItemWidth(160);
    if (ImGui::Combo("Lowest level", &level, kLevelNames, kLevelCount)) min_level_ = level;

    ImGui::BeginChild("records", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    const std::vector<LogEntry> entries = VisibleEntries();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(entries.size()));
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const LogEntry& entry = entries[static_cast<size_t>(i)];
        ImGui::PushStyleColor(ImGuiCol_Text, LevelColor(entry.level));
        ImGui::TextUnformatted(entry.message.c_str());
        ImGui::PopStyleColor();
      }
    }
    const uint64_t total = sink_ ? [this] {
      std::lock_guard lock(sink_->ring_mutex);
      return sink_->total;
    }() : 0;
    if (total != shown_total_) {
      ImGui::SetScrollHereY(1.0f);  // newest last, and in view
      shown_total_ = total;
    }
    ImGui::EndChild();
  }
  ImGui::End();
}

}  // namespace zix::ui
