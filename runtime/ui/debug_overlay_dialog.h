// The debug overlay: the title's frame statistics in a small window in the corner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/ui/frame_stats.h"
#include "runtime/ui/imgui_dialog.h"

namespace zix::ui {

class DebugOverlayDialog final : public ImGuiDialog {
 public:
  using StatsProvider = std::function<FrameStats()>;

  DebugOverlayDialog(ImGuiDrawer* drawer, StatsProvider provider);

  // An empty provider shows that no statistics are available.
  void SetProvider(StatsProvider provider) { provider_ = std::move(provider); }

  // The lines the overlay shows now.
  std::vector<std::string> Lines() const;

  void OnDraw(ImGuiIO& io) override;

 private:
  StatsProvider provider_;
};

}  // namespace zix::ui
