#include "runtime/ui/imgui_dialog.h"

#include "runtime/ui/imgui_drawer.h"

namespace zix::ui {

ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {
  if (drawer_ != nullptr) drawer_->AddDialog(this);
}

ImGuiDialog::~ImGuiDialog() {
  if (drawer_ != nullptr) drawer_->RemoveDialog(this);
}

}  // namespace zix::ui
