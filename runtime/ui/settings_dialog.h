// The settings overlay: every flag with the value the configuration file gives it, edited in place
// and saved back to the file atomically. A file it cannot parse is shown as such and never saved.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/ui/imgui_dialog.h"
#include "runtime/ui/settings_file.h"

namespace zix::ui {

class SettingsDialog final : public ImGuiDialog {
 public:
  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path);

  // The text shown for a flag: the file's value, else the flag's current value.
  std::string Text(const std::string& name) const;
  // Edits a flag's text, as typing in its field does.
  void SetText(const std::string& name, std::string text);
  // Writes every edited flag into the file and saves it; false when any value or the save failed.
  bool Save();
  // What the last save or load said (the reason the file is not saved, say); empty when all is well.
  const std::string& status() const { return status_; }

  void OnDraw(ImGuiIO& io) override;

 private:
  struct Field {
    cvar::FlagEntry flag;
    std::string text;
    std::string saved_text;  // what the file holds (or the flag showed) when last loaded or saved
  };

  SettingsFile file_;
  std::vector<Field> fields_;  // by category, then name
  std::string status_;
};

}  // namespace zix::ui
