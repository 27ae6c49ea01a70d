// The achievements overlay: the achievements the running title has unlocked.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/imgui_dialog.h"

namespace zix {
class Runtime;
}

namespace zix::ui {

class ImmediateDrawer;

class AchievementsOverlayDialog final : public ImGuiDialog {
 public:
  AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer, Runtime* runtime,
                            system::AchievementManager* achievements);

  // The lines the overlay shows now.
  std::vector<std::string> Lines() const;

  void OnDraw(ImGuiIO& io) override;

 private:
  ImmediateDrawer* immediate_drawer_;
  Runtime* runtime_;
  system::AchievementManager* achievements_;
};

}  // namespace zix::ui
