#include "runtime/ui/settings_dialog.h"

#include <algorithm>

#include <imgui.h>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/imgui_drawer.h"

namespace zix::ui {

namespace {

// ImGui edits text in a fixed buffer; flag values are short.
constexpr size_t kFieldCapacity = 512;

}  // namespace

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path)
    : ImGuiDialog(drawer), file_(SettingsFile::Load(config_path)) {
  std::vector<cvar::FlagEntry> flags = cvar::ListFlags();
  std::stable_sort(flags.begin(), flags.end(),
                   [](const cvar::FlagEntry& a, const cvar::FlagEntry& b) { return a.category < b.category; });
  for (cvar::FlagEntry& flag : flags) {
    if (!flag.config_file) continue;  // the file this dialog edits cannot set it
    std::string text = file_.Get(flag.name).value_or(flag.getter ? flag.getter() : std::string());
    fields_.push_back(Field{std::move(flag), text, text});
  }
  status_ = file_.error();
  if (!status_.empty()) GetLoggerRaw(log::core())->error("Settings: {}", status_);
}

std::string SettingsDialog::Text(const std::string& name) const {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.flag.name == name; });
  return it != fields_.end() ? it->text : std::string();
}

void SettingsDialog::SetText(const std::string& name, std::string text) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.flag.name == name; });
  if (it != fields_.end()) it->text = std::move(text);
}

bool SettingsDialog::Save() {
  if (!file_.writable()) {
    file_.Save();  // refuses, and says why
    status_ = file_.error();
    GetLoggerRaw(log::core())->error("Settings: {}", status_);
    return false;
  }
  // Only what the user changed goes into the file; the rest of it stays as it was.
  for (const Field& field : fields_) {
    if (field.text == field.saved_text) continue;
    if (!file_.Set(field.flag, field.text)) {
      status_ = file_.error();
      return false;
    }
  }
  if (!file_.Save()) {
    status_ = file_.error();
    GetLoggerRaw(log::core())->error("Settings: {}", status_);
    return false;
  }
  for (Field& field : fields_) field.saved_text = field.text;
  status_ = "Saved to " + file_.path().string() + "; most settings take effect on the next start.";
  GetLoggerRaw(log::core())->info("Settings saved to {}", file_.path().string());
  return true;
}

void SettingsDialog::OnDraw(ImGuiIO& io) {
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * 0.6f, io.DisplaySize.y * 0.7f), ImGuiCond_Appearing);
  if (drawer() != nullptr) ImGui::SetNextWindowBgAlpha(drawer()->style().overlay_alpha);
  if (ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
    ImGui::TextUnformatted(file_.path().string().c_str());
    if (!status_.empty()) ImGui::TextWrapped("%s", status_.c_str());
    ImGui::BeginDisabled(!file_.writable());
    if (ImGui::Button("Save")) Save();
    ImGui::EndDisabled();
    ImGui::Separator();

    ImGui::BeginChild("flags");
    const std::string* category = nullptr;
    bool open = false;
    for (Field& field : fields_) {
      if (category == nullptr || field.flag.category != *category) {
        category = &field.flag.category;
        open = ImGui::CollapsingHeader(category->empty() ? "General" : category->c_str());
      }
      if (!open) continue;
      char buffer[kFieldCapacity] = {};
      field.text.copy(buffer, kFieldCapacity - 1);
      ImGui::PushID(field.flag.name.c_str());
      if (ImGui::InputText(field.flag.name.c_str(), buffer, kFieldCapacity)) field.text = buffer;
      if (ImGui::IsItemHovered() && !field.flag.help.empty()) ImGui::SetTooltip("%s", field.flag.help.c_str());
      ImGui::PopID();
    }
    ImGui::EndChild();
  }
  ImGui::End();
}

}  // namespace zix::ui
